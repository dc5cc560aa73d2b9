// player/engine/sound_show.cpp
//
// The show's music and annotation players, the music's track order and the slide's wait
// for its sound.
#include "player/engine/sound_show.h"

namespace {

// An owner's sink on a player's hub.
ComPtr<IEventHub> HubOf(ISoundPlayer* player)
{
    ComPtr<IEventHub> hub;
    // A null player or a failed query leaves the hub null, so callers test it before use.
    if (player)
        player->QueryInterface(IID_IEventHub, reinterpret_cast<void**>(hub.GetAddressOf()));
    return hub;
}

} // namespace

CShowSoundPlayers::CShowSoundPlayers()
{
    // Both players are of one kind: the probe decides once.
    if (SUCCEEDED(CreateDirectShowSoundPlayer(m_music.GetAddressOf()))
        && SUCCEEDED(CreateDirectShowSoundPlayer(m_annotation.GetAddressOf()))) {
        m_directShow = TRUE;
        return;
    }
    // The first DirectShow player may exist when only the second failed; both are let go so that
    // the two kinds never mix.
    m_music = nullptr;
    m_annotation = nullptr;
    // The results are not checked here: a player that could not be made stays null, which IsReady
    // reports and the other methods test for.
    CreateMciSoundPlayer(m_music.GetAddressOf());
    CreateMciSoundPlayer(m_annotation.GetAddressOf());
}

CShowSoundPlayers::~CShowSoundPlayers()
{
    // The players are closed before the playlist is cleared, because Clear deletes the extracted
    // files they may have open.
    StopAndClose(m_music.Get());
    StopAndClose(m_annotation.Get());
    m_playlist.Clear();
}

void CShowSoundPlayers::StopAndClose(ISoundPlayer* player)
{
    if (!player)
        return;
    player->Stop();
    player->Close();
}

void CShowSoundPlayers::SetNotifyWindow(HWND window)
{
    for (ISoundPlayer* player : { m_music.Get(), m_annotation.Get() })
        if (player)
            player->SetNotifyWindow(window);
}

void CShowSoundPlayers::Advise(IEventSink* sink)
{
    for (ISoundPlayer* player : { m_music.Get(), m_annotation.Get() })
        if (ComPtr<IEventHub> hub = HubOf(player))
            hub->Advise(sink);
}

void CShowSoundPlayers::Unadvise(IEventSink* sink)
{
    for (ISoundPlayer* player : { m_music.Get(), m_annotation.Get() })
        if (ComPtr<IEventHub> hub = HubOf(player))
            hub->Unadvise(sink);
}

BOOL CShowSoundPlayers::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Held across the call: a sink told may end the show and let the players go.
    const ComPtr<ISoundPlayer> music = m_music;
    const ComPtr<ISoundPlayer> annotation = m_annotation;
    return (music && music->OnMessage(message, wParam, lParam))
        || (annotation && annotation->OnMessage(message, wParam, lParam));
}

// Each failing track is marked skipped, and GetNext returns FALSE once no unskipped item is left,
// so the loop ends even on a repeating list. With tracks A, B and C, where B cannot be opened, the
// call after A skips B and starts C; later rounds pass B over.
BOOL CShowSoundPlayers::PlayNextTrack(const TrackResolver& resolve)
{
    if (!m_music)
        return FALSE;
    // A track still open would make every Open fail and skip the whole list.
    StopAndClose(m_music.Get());
    CString track;
    while (m_playlist.GetNext(track)) {
        CString file = track;
        if ((!resolve || SUCCEEDED(resolve(track, file))) && SUCCEEDED(m_music->Open(file))) {
            if (SUCCEEDED(m_music->Play()))
                return TRUE;
            // Open succeeded, so the player must be closed again or the next track's Open would
            // fail.
            m_music->Close();
        }
        m_playlist.SetSkip(-1, TRUE);
    }
    return FALSE;
}

void CShowSoundPlayers::StopMusic()
{
    StopAndClose(m_music.Get());
}

BOOL CShowSoundPlayers::PlayAnnotation(LPCSTR path)
{
    if (!m_annotation)
        return FALSE;
    // Runs before the path is checked, which is how an empty path silences the last slide's sound.
    StopAndClose(m_annotation.Get());
    if (!path || !*path)
        return FALSE;
    if (FAILED(m_annotation->Open(path)))
        return FALSE;
    if (SUCCEEDED(m_annotation->Play()))
        return TRUE;
    m_annotation->Close();
    return FALSE;
}

void CShowSoundPlayers::StopAnnotation()
{
    StopAndClose(m_annotation.Get());
}

BOOL CShowSoundPlayers::AnnotationPlaying() const
{
    return m_annotation && m_annotation->GetState() == SOUNDSTATE_PLAYING;
}

CShowSoundPlayers::SoundEnd CShowSoundPlayers::OnSoundEvent(
    DWORD event, DWORD_PTR playerId, const TrackResolver& resolve)
{
    if (event != SOUNDEVENT_COMPLETE && event != SOUNDEVENT_FAILED)
        return SoundEnd_NotOurs;
    // GetId is 0 for a closed player, so the zero tests keep an event with id 0 from matching one.
    // SoundEnd_Music is returned even when PlayNextTrack finds nothing to start.
    if (m_music && m_music->GetId() != 0 && playerId == m_music->GetId()) {
        m_music->Close();
        PlayNextTrack(resolve);
        return SoundEnd_Music;
    }
    if (m_annotation && m_annotation->GetId() != 0 && playerId == m_annotation->GetId()) {
        m_annotation->Close();
        return event == SOUNDEVENT_COMPLETE ? SoundEnd_AnnotationComplete
                                            : SoundEnd_AnnotationFailed;
    }
    return SoundEnd_NotOurs;
}

BOOL CShowSoundPlayers::AdvanceOnTimer(BOOL paused) const
{
    return !paused && !AnnotationPlaying();
}

BOOL CShowSoundPlayers::AdvanceAfterSound(SoundEnd end, BOOL timerRunning, BOOL paused, BOOL manual)
{
    // A failed annotation does not move the show on, and each of the three flags alone blocks it.
    return end == SoundEnd_AnnotationComplete && !timerRunning && !paused && !manual;
}
