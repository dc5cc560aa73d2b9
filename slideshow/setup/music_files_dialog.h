// slideshow/setup/music_files_dialog.h
//
// CMusicFilesDlg: the "Music" tab of the slideshow setup. It edits the show's music list in
// place: sound files and playlists in play order, added through a file chooser, removed,
// moved up and down, and listened to (a playlist is not played here). The slideshow
// creator's music page is the same dialog on its own template, with two more boxes: whether
// music and the items' own sounds are played at all.
#pragma once

#include "slideshow/model/stored_forms.h"
#include "slideshow/player/sound_player.h"
#include "slideshow/setup/slideshow_setup_dialog.h"

class CMusicFilesDlg : public CSlideShowSetupPage {
public:
    CMusicFilesDlg(StringList* music, CCorvaDoc* document);
    // The creator's page: the flags are the profile's playMusic and playItemSounds.
    CMusicFilesDlg(StringList* music, CCorvaDoc* document, DWORD* playMusic, DWORD* playSounds);
    ~CMusicFilesDlg() override;

    BOOL OnInitDialog() override;
    BOOL IsListening() const { return m_listening; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    LRESULT OnReloadProfile(WPARAM, LPARAM);
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void FillList();
    void ApplyPlayMusicRule();
    void UpdateButtons();
    void Add();
    void Remove();
    void Move(int by);
    void Play();
    void StopListening();
    int Selected() const;

    StringList* m_music; // the profile's list, edited in place
    CCorvaDoc* m_document; // resolves stored paths; may be null
    ComPtr<slideshow_sound::ISoundPlayer> m_player;
    BOOL m_listening = FALSE;
    DWORD* m_playMusic = nullptr; // the creator's page only
    DWORD* m_playSounds = nullptr;
};
