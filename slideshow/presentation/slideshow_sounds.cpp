// slideshow/presentation/slideshow_sounds.cpp
//
// The slideshow player's sounds: the background music, track after track over the music
// player, the slide's own sound over the item-sound player, their end notices, and the show's
// sound switch.
#include "slideshow/presentation/slideshow_player.h"

#include "album/item_records.h"
#include "core/corva_doc.h"
#include "core/options.h"

using namespace slideshow_sound;

// Runs the show's sounds on two separate players. PlayMusic opens the track m_nextTrack names and
// steps the counter even if opening fails, so the next call tries another track. OnSoundNotify
// offers each notice to the music player first: an ended track calls PlayMusic again, an ended
// item sound is closed and may advance the show. ToggleSound flips m_soundOn, which PlayMusic
// obeys and PlayItemSound does not look at.
void CSlideShowPlayer::PlayMusic()
{
    if (!m_musicPlayer || !m_soundOn || !m_profile.playMusic || m_music.GetSize() == 0)
        return;
    // Wraps before use: with 3 tracks, a counter of 3 starts again at 0.
    if (m_nextTrack >= m_music.GetSize())
        m_nextTrack = 0;
    m_musicPlayer->Close();
    CString path = m_music[m_nextTrack];
    if (m_document) {
        CString resolved;
        m_document->ResolveItemPath(resolved, path);
        if (!resolved.IsEmpty())
            path = resolved;
    }
    if (SUCCEEDED(m_musicPlayer->Open(path)))
        m_musicPlayer->Play();
    ++m_nextTrack;
}

BOOL CSlideShowPlayer::HasItemSound() const
{
    const CImageItem* shown = GetCurrentItem();
    return shown && !shown->m_fields.sound.IsEmpty();
}

BOOL CSlideShowPlayer::IsItemSoundPlaying() const
{
    return m_itemSound && m_itemSound->GetState() == SOUND_STATE_PLAYING;
}

BOOL CSlideShowPlayer::IsMusicPlaying() const
{
    return m_musicPlayer && m_musicPlayer->GetState() == SOUND_STATE_PLAYING;
}

BOOL CSlideShowPlayer::PlayItemSound()
{
    CImageItem* shown = GetCurrentItem();
    // HasItemSound also fails without a current item, so shown is not null below.
    if (!m_itemSound || !HasItemSound())
        return FALSE;
    CString path = shown->m_fields.sound;
    if (m_document) {
        CString resolved;
        m_document->ResolveItemPath(resolved, path);
        if (!resolved.IsEmpty())
            path = resolved;
    }
    if (path[0] != '/') {
        // A relative sound lies beside the picture.
        const int slash = shown->m_path.ReverseFind('/');
        // For "/pics/a.jpg" and "a.wav" the slash is at 5, and Left(6) gives "/pics/a.wav".
        path = shown->m_path.Left(slash + 1) + path;
    }
    m_itemSound->Close();
    return SUCCEEDED(m_itemSound->Open(path)) && SUCCEEDED(m_itemSound->Play());
}

void CSlideShowPlayer::PlaySoundCommand()
{
    if (m_stopped)
        return;
    // A second press ends the sound; asked for, a sound plays with the show's sounds off too.
    if (IsItemSoundPlaying())
        CloseItemSound();
    else
        PlayItemSound();
}

void CSlideShowPlayer::CloseItemSound()
{
    if (m_itemSound)
        m_itemSound->Close();
}

BOOL CSlideShowPlayer::OnSoundNotify(UINT message, WPARAM wParam, LPARAM lParam)
{
    int code = 0;
    const auto ended = [](int c) {
        return c == SOUND_NOTIFY_COMPLETE || c == SOUND_NOTIFY_ABORTED || c == SOUND_NOTIFY_FAILED;
    };
    if (m_musicPlayer && m_musicPlayer->OnNotify(message, wParam, lParam, &code)) {
        if (ended(code))
            PlayMusic();
        return TRUE;
    }
    // Reset, so that nothing the music player wrote is read as the item sound's code.
    code = 0;
    if (m_itemSound && m_itemSound->OnNotify(message, wParam, lParam, &code)) {
        if (ended(code)) {
            CloseItemSound();
            if (m_advanceOnSoundEnd)
                AdvanceOnTimer();
        }
        return TRUE;
    }
    return FALSE;
}

void CSlideShowPlayer::ToggleSound()
{
    m_soundOn = !m_soundOn;
    g_Sound = m_soundOn ? 1 : 0;
    if (!m_soundOn) {
        CloseItemSound();
        if (m_musicPlayer)
            m_musicPlayer->Close();
    } else {
        // The counter already stands past the interrupted track, so the music resumes with the
        // following one.
        PlayMusic();
    }
}
