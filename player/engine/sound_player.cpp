// player/engine/sound_player.cpp
//
// The two sound players: CMciSoundPlayer plays through an MCI device and is told of the end
// by MM_MCINOTIFY; CDirectShowSoundPlayer plays through a filter graph whose events arrive
// with WM_KDX_DSSOUND. The media layer's sound channel does the playing and the body every
// sound player shares, the main library's too, is show/sound_channel_player.h; the players
// here turn its notices into events on their own hub.
#include "player/engine/sound_player.h"

#include "show/sound_channel_player.h"

#include "platform/media/media.h"
#include "platform/ole/ref_counted.h"
#include "platform/win32/user/user.h"

UINT KdxDsSoundMessage()
{
    return slideshow_sound::KdxDsSoundMessage();
}

namespace {

using glimmora::SoundNotice;
using slideshow_sound::TSoundChannelPlayer;

// The event for each notice code (slideshow_sound::SoundNotifyCode), 0 for none.
//                               none complete             paused
constexpr DWORD kEventOfCode[] = { 0, SOUNDEVENT_COMPLETE, SOUNDEVENT_PAUSED,
    // state change          aborted              failed
    SOUNDEVENT_STATECHANGE, SOUNDEVENT_ABORTED, SOUNDEVENT_FAILED };
static_assert(
    sizeof(kEventOfCode) / sizeof(kEventOfCode[0]) == slideshow_sound::SOUND_NOTIFY_FAILED + 1);

// Both players: the shared body over this shape, the hub part, and the answer to
// QueryInterface (IUnknown, IEventHub; E_INVALIDARG for a null out pointer). The id is the
// channel's handle: the device id, or the graph's address truncated to 32 bits.
class CSoundPlayer
    : public TSoundChannelPlayer<
          CRefCounted<Implements<ISoundPlayer>, Implements<CEventHub, IID_IEventHub>>> {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppvObject) override
    {
        if (!ppvObject)
            return E_INVALIDARG;
        return CRefCounted::QueryInterface(riid, ppvObject);
    }
    STDMETHODIMP_(DWORD) GetId() override { return static_cast<DWORD>(m_channel.Handle()); }
    STDMETHODIMP Stop() override { return m_channel.Stop(); }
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
            if (const DWORD event = kEventOfCode[slideshow_sound::SoundNotifyCodeOf(notice)])
                Notify(nullptr, event, id, 0);
        });
    }

protected:
    using TSoundChannelPlayer::TSoundChannelPlayer;
    ~CSoundPlayer() override
    {
        m_channel.Close();
        UnadviseAll();
    }
};

using CMciSoundPlayer = slideshow_sound::TMciSoundPlayer<CSoundPlayer>;
using CDirectShowSoundPlayer = slideshow_sound::TDirectShowSoundPlayer<CSoundPlayer>;

} // namespace

HRESULT CreateDirectShowSoundPlayer(ISoundPlayer** player)
{
    // The probe inside: where no graph can be made, the caller falls back to MCI.
    return slideshow_sound::NewProbedSoundPlayer<CDirectShowSoundPlayer>(player);
}

HRESULT CreateMciSoundPlayer(ISoundPlayer** player)
{
    return NewObject<CMciSoundPlayer>(player);
}
