// player/engine/sound_show.h
//
// CShowSoundPlayers: the sounds of a running show, for the show player to hold. Two sound
// players live as long as it does, the music player and the annotation player, both
// DirectShow players when a filter graph can be made and both MCI players otherwise (decided
// once, at construction); and the music playlist. The rules that tie sounds to slides:
//
// - music: PlayNextTrack takes the playlist's next track, has the caller's resolver turn its
//   item path into a file (a track stored in the show is extracted first), opens and plays
//   it; a track that cannot be resolved, opened or played is marked skipped and the next one
//   is tried; none left ends the music. When the music player's sound ends or fails, the
//   player closes and the next track follows.
// - annotation: PlayAnnotation stops and closes the last slide's sound and plays the new one.
//   When the annotation's sound ends or fails, the player closes.
// - waiting: a slide whose annotation still plays when its slide timer fires is not left
//   (AdvanceOnTimer FALSE); it is left when the annotation ends (AdvanceAfterSound), unless
//   the timer runs again, the show is paused or advances by hand.
//
// The owner advises its sink on both players (Advise) and hands every message of its notify
// window to OnMessage; the players then tell its sink events 7 to 11 with their id, and the
// owner passes 7 and 11 on to OnSoundEvent. Used on the show player's thread; no lock.
#pragma once

#include "player/engine/sound_player.h"
#include "player/engine/sound_playlist.h"

#include <functional>

class CShowSoundPlayers {
public:
    // Turns a track's item path into the file a player opens; a failure skips the track.
    using TrackResolver = std::function<HRESULT(LPCSTR itemPath, CString& file)>;

    // What a sound event meant.
    enum SoundEnd {
        SoundEnd_NotOurs, // another player's event, or an event that ends nothing
        SoundEnd_Music, // the music's track ended or failed; the next one was started
        SoundEnd_AnnotationComplete, // the slide's sound played to its end
        SoundEnd_AnnotationFailed, // the slide's sound failed
    };

    CShowSoundPlayers();
    ~CShowSoundPlayers();
    CShowSoundPlayers(const CShowSoundPlayers&) = delete;
    CShowSoundPlayers& operator=(const CShowSoundPlayers&) = delete;

    // Both players exist (FALSE only when even the MCI players could not be made).
    BOOL IsReady() const { return m_music && m_annotation; }
    BOOL UsesDirectShow() const { return m_directShow; }
    ISoundPlayer* Music() const { return m_music.Get(); }
    ISoundPlayer* Annotation() const { return m_annotation.Get(); }
    CSoundPlaylist& Playlist() { return m_playlist; }

    void SetNotifyWindow(HWND window);
    void Advise(IEventSink* sink);
    void Unadvise(IEventSink* sink);
    // The window's message to each player until one takes it.
    BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam);

    // FALSE when no track could be started.
    BOOL PlayNextTrack(const TrackResolver& resolve);
    void StopMusic();
    // An empty path only stops the last slide's sound. FALSE when nothing plays.
    BOOL PlayAnnotation(LPCSTR path);
    void StopAnnotation();
    BOOL AnnotationPlaying() const;

    // Events 7 and 11 from a player's hub; resolve serves the next music track.
    SoundEnd OnSoundEvent(DWORD event, DWORD_PTR playerId, const TrackResolver& resolve);

    // The slide timer fired: leave the slide now, or wait for its sound.
    BOOL AdvanceOnTimer(BOOL paused) const;
    // After OnSoundEvent: whether the show leaves the slide now.
    static BOOL AdvanceAfterSound(SoundEnd end, BOOL timerRunning, BOOL paused, BOOL manual);

private:
    static void StopAndClose(ISoundPlayer* player);

    BOOL m_directShow = FALSE;
    ComPtr<ISoundPlayer> m_music;
    ComPtr<ISoundPlayer> m_annotation;
    CSoundPlaylist m_playlist;
};
