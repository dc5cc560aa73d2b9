// player/windows/player_sound_side.cpp
//
// The frame's sound side (see player_sound_side.h).
#include "player/windows/player_sound_side.h"

#include "player/engine/item_path.h"

// Feeds a show's music and its slides' annotations to two sound players and passes their ends on.
// Attach ties the object to a show player and a window and subscribes it to sound events; Detach
// undoes all of that and also runs from the destructor. Both kinds of sound go through Resolve,
// which turns an item path into a file that can be opened. OnEvent closes the circle: an ended
// annotation is reported to the show player, while m_musicOn is dropped once the music has run
// out.
ComPtr<CPlayerSoundSide> CPlayerSoundSide::Create()
{
    return MakeComObject<CPlayerSoundSide>();
}

CPlayerSoundSide::~CPlayerSoundSide()
{
    Detach();
}

void CPlayerSoundSide::Attach(CShowPlayer* player, HWND notifyWindow)
{
    // Attaching twice must not leave a second subscription or sounds of the former show behind.
    Detach();
    m_player = player;
    m_sounds.SetNotifyWindow(notifyWindow);
    m_sounds.Advise(this);
    m_advised = true;
}

void CPlayerSoundSide::Detach()
{
    // Both players stop before the playlist they play from is cleared, and before the window and
    // show player they depend on are let go.
    m_sounds.StopAnnotation();
    m_sounds.StopMusic();
    m_sounds.Playlist().Clear();
    if (m_advised) {
        m_sounds.Unadvise(this);
        m_advised = false;
    }
    m_sounds.SetNotifyWindow(nullptr);
    m_player = nullptr;
    m_musicOn = false;
}

HRESULT CPlayerSoundSide::Resolve(LPCSTR itemPath, BOOL single, CString& file)
{
    if (!m_player || !itemPath || !*itemPath)
        return E_INVALIDARG;
    // A sound on disk is opened where it is; only one stored in the package is written out.
    if (m_player->GetSettings().inside != kInsidePackage) {
        file = itemPath;
        return S_OK;
    }
    CSoundPlaylist& playlist = m_sounds.Playlist();
    // Only music reuses a file extracted earlier, for instance when a repeated list comes round
    // again; a single sound is extracted anew at each start.
    if (!single && playlist.FindExtractedFile(itemPath, file))
        return S_OK;
    ComPtr<IPageStream> stream;
    HRESULT hr = m_player->OpenSoundStream(itemPath, !single, stream.GetAddressOf());
    if (FAILED(hr))
        return hr;
    DWORD size = 0;
    // Seeking to the end yields the size; the second seek rewinds, since extraction would
    // otherwise start reading at the end.
    if (FAILED(hr = stream->Seek(0, STREAM_SEEK_END, &size))
        || FAILED(hr = stream->Seek(0, STREAM_SEEK_SET, nullptr)))
        return hr;
    return single ? playlist.ExtractSingle(itemPath, stream.Get(), size, file)
                  : playlist.ExtractItem(itemPath, stream.Get(), size, file);
}

BOOL CPlayerSoundSide::StartMusic()
{
    m_sounds.StopMusic();
    m_musicOn = false;
    if (!m_player)
        return FALSE;
    const ShowSettings& settings = m_player->GetContent().settings;
    if (!(settings.options.audio & kAudioMusic) || m_player->GetContent().music.empty())
        return FALSE;
    CSoundPlaylist& playlist = m_sounds.Playlist();
    playlist.Clear();
    for (const CString& track : m_player->GetContent().music)
        playlist.AddItem(track);
    playlist.SetMode((settings.options.audio & kAudioLoop ? SOUNDPLAYLIST_REPEAT : 0u)
        | (settings.options.audio & kAudioRandom ? SOUNDPLAYLIST_RANDOM : 0u));
    // The players call back for a track's file, so stored tracks are extracted when asked for and
    // not all at the start.
    m_musicOn = m_sounds.PlayNextTrack([this](LPCSTR path, CString& file) {
        return Resolve(path, FALSE, file);
    }) != FALSE;
    return m_musicOn;
}

BOOL CPlayerSoundSide::NextTrack()
{
    if (!m_musicOn)
        return FALSE;
    m_musicOn = m_sounds.PlayNextTrack([this](LPCSTR path, CString& file) {
        return Resolve(path, FALSE, file);
    }) != FALSE;
    return m_musicOn;
}

BOOL CPlayerSoundSide::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return m_sounds.OnMessage(message, wParam, lParam);
}

HRESULT CPlayerSoundSide::Start(LPCSTR itemPath)
{
    CString file;
    HRESULT hr = Resolve(itemPath, TRUE, file);
    if (FAILED(hr))
        return hr;
    return m_sounds.PlayAnnotation(file) ? S_OK : E_FAIL;
}

void CPlayerSoundSide::Stop()
{
    m_sounds.StopAnnotation();
}

BOOL CPlayerSoundSide::IsFinished()
{
    return !m_sounds.AnnotationPlaying();
}

STDMETHODIMP_(void) CPlayerSoundSide::OnEvent(DWORD event, DWORD_PTR param1, DWORD_PTR)
{
    if (event != SOUNDEVENT_COMPLETE && event != SOUNDEVENT_FAILED)
        return;
    // The show player may end the show (and detach this side) while it is told.
    const ComPtr<CPlayerSoundSide> keep(this);
    // A finished track leads to the next one inside this call, which is why it needs the resolver
    // too.
    const CShowSoundPlayers::SoundEnd end = m_sounds.OnSoundEvent(
        event, param1, [this](LPCSTR path, CString& file) { return Resolve(path, FALSE, file); });
    if (end == CShowSoundPlayers::SoundEnd_Music && !m_sounds.Music()->GetId())
        m_musicOn = false; // no track left to play
    if (!m_player)
        return;
    if (end == CShowSoundPlayers::SoundEnd_AnnotationComplete)
        m_player->OnAnnotationEnded(FALSE);
    else if (end == CShowSoundPlayers::SoundEnd_AnnotationFailed)
        m_player->OnAnnotationEnded(TRUE);
}
