// player/windows/player_sound_side.h
//
// The sound side of a player frame: the show's music and its slides' spoken annotations
// through the show's two sound players (CShowSoundPlayers). A sound stored in the package
// is written to the sound playlist's extracted files first, so a player opens a plain file;
// a sound on disk is opened where it is. The frame hands every message of its window to
// OnMessage (the media layer's notices arrive there); the players' ends come back through
// OnEvent and reach the show player (annotation ends) or start the next music track.
//
// Used on the frame's thread only.
#pragma once

#include "player/engine/show_player.h"
#include "player/engine/sound_show.h"

class CPlayerSoundSide final : public CRefCounted<Implements<IEventSink, IID_IEventSink>>,
                               public IPlayerSoundSide {
public:
    static ComPtr<CPlayerSoundSide> Create();

    // The show player whose streams the sounds come from and which hears of their ends, and
    // the window the media layer's notices go to. Detach before either goes.
    void Attach(CShowPlayer* player, HWND notifyWindow);
    void Detach();

    // Plays the show's music tracks (item paths) in the order its options ask for; FALSE
    // when none could be started (or the show has music turned off).
    BOOL StartMusic();
    void StopMusic() { m_sounds.StopMusic(); }
    BOOL NextTrack();
    BOOL IsMusicOn() const { return m_musicOn; }

    // A message of the notify window; TRUE when a sound player took it.
    BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam);

    CShowSoundPlayers& Players() { return m_sounds; }

    // IPlayerSoundSide
    HRESULT Start(LPCSTR itemPath) override;
    void Stop() override;
    BOOL IsFinished() override;

    // IEventSink
    STDMETHODIMP_(void) OnEvent(DWORD event, DWORD_PTR param1, DWORD_PTR param2) override;

    CPlayerSoundSide() = default;

private:
    ~CPlayerSoundSide() override;

    // The file a player opens for an item path: a disk file as it is, a stored sound
    // extracted (as a numbered music file, or as the one slide-sound file when single).
    HRESULT Resolve(LPCSTR itemPath, BOOL single, CString& file);

    CShowPlayer* m_player = nullptr;
    CShowSoundPlayers m_sounds;
    bool m_advised = false;
    bool m_musicOn = false;
};
