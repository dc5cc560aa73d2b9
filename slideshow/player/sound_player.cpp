// slideshow/player/sound_player.cpp
//
// The main library's two sound players: an MCI device opened by file name, told of its end
// by MM_MCINOTIFY, and a filter graph whose event queue is drained on WM_KDX_DSSOUND. The
// media layer's sound channel does the playing and sound_channel_player.h holds what every
// player shares; this shape adds the handle, stopping, and the codes its notices give.
#include "slideshow/player/sound_player.h"

#include "show/sound_channel_player.h"

#include "platform/ole/ref_counted.h"
#include "platform/win32/user/user.h"

namespace slideshow_sound {

namespace {

using glimmora::SoundNotice;

// Both players: the shared body over this shape, and the refusal of QueryInterface.
class CSoundPlayer : public TSoundChannelPlayer<CRefCounted<Implements<ISoundPlayer>>> {
public:
    STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOTIMPL; }
    STDMETHODIMP_(LPARAM) GetHandle() override { return m_channel.Handle(); }
    STDMETHODIMP StopPlayback() override { return m_channel.Stop(); }
    STDMETHODIMP_(void) SetNotifyWindow(HWND window) override
    {
        m_channel.SetNotifyWindow(window, KdxDsSoundMessage());
    }
    // A graph's queue may hold several events: the code is the last one's.
    STDMETHODIMP_(BOOL) OnNotify(UINT message, WPARAM wParam, LPARAM lParam, int* code) override
    {
        return m_channel.TakeNotices(message, wParam, lParam, [code](SoundNotice notice) {
            if (code)
                *code = SoundNotifyCodeOf(notice);
        });
    }

protected:
    using TSoundChannelPlayer::TSoundChannelPlayer;
};

using CMciSoundPlayer = TMciSoundPlayer<CSoundPlayer>;
using CDirectShowSoundPlayer = TDirectShowSoundPlayer<CSoundPlayer>;

} // namespace

HRESULT CreateDirectShowSoundPlayer(ISoundPlayer** player)
{
    return NewProbedSoundPlayer<CDirectShowSoundPlayer>(player);
}

HRESULT CreateMciSoundPlayer(ISoundPlayer** player)
{
    return NewObject<CMciSoundPlayer>(player);
}

HRESULT CreateSoundPlayer(ISoundPlayer** player)
{
    const HRESULT hr = CreateDirectShowSoundPlayer(player);
    return SUCCEEDED(hr) || hr == E_INVALIDARG ? hr : CreateMciSoundPlayer(player);
}

} // namespace slideshow_sound
