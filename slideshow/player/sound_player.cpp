// slideshow/player/sound_player.cpp
//
// The main library's two sound players: an MCI device opened by file name, told of its end
// by MM_MCINOTIFY, and a filter graph whose event queue is drained on WM_KDX_DSSOUND. The
// media layer's sound channel does the playing; the players give its notices their codes.
#include "slideshow/player/sound_player.h"

#include "platform/media/media.h"
#include "platform/ole/ref_counted.h"
#include "platform/win32/user/user.h"

#include <new>

namespace slideshow_sound {

UINT KdxDsSoundMessage()
{
    static const UINT message = RegisterWindowMessage("WM_KDX_DSSOUND");
    return message;
}

namespace {

using glimmora::SoundChannel;
using glimmora::SoundNotice;

int CodeOf(SoundNotice notice)
{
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

// Both players: a sound channel of their kind, the reference count, and the refusal of
// QueryInterface.
class CSoundPlayer : public CRefCounted<Implements<ISoundPlayer>> {
public:
    STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOTIMPL; }
    STDMETHODIMP Open(LPCSTR path) override { return m_channel.Open(path); }
    STDMETHODIMP Close() override
    {
        m_channel.Close();
        return S_OK;
    }
    STDMETHODIMP_(LPARAM) GetHandle() override { return m_channel.Handle(); }
    STDMETHODIMP Play() override { return m_channel.Play(); }
    STDMETHODIMP Pause() override { return m_channel.Pause(); }
    STDMETHODIMP StopPlayback() override { return m_channel.Stop(); }
    STDMETHODIMP_(int) GetState() override { return m_channel.State(); }
    STDMETHODIMP_(void) SetNotifyWindow(HWND window) override
    {
        m_channel.SetNotifyWindow(window, KdxDsSoundMessage());
    }
    // A graph's queue may hold several events: the code is the last one's.
    STDMETHODIMP_(BOOL) OnNotify(UINT message, WPARAM wParam, LPARAM lParam, int* code) override
    {
        return m_channel.TakeNotices(message, wParam, lParam, [code](SoundNotice notice) {
            if (code)
                *code = CodeOf(notice);
        });
    }

protected:
    explicit CSoundPlayer(SoundChannel::Kind kind)
        : m_channel(kind)
    {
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
    const HRESULT hr = SoundChannel::ProbeGraph();
    if (FAILED(hr))
        return hr;
    return MakePlayer<CDirectShowSoundPlayer>(player);
}

HRESULT CreateMciSoundPlayer(ISoundPlayer** player)
{
    return MakePlayer<CMciSoundPlayer>(player);
}

HRESULT CreateSoundPlayer(ISoundPlayer** player)
{
    const HRESULT hr = CreateDirectShowSoundPlayer(player);
    return SUCCEEDED(hr) || hr == E_INVALIDARG ? hr : CreateMciSoundPlayer(player);
}

} // namespace slideshow_sound
