// slideshow/setup/slideshow_general_page.h
//
// CSlideShowGeneralPage: the "General" tab of the slideshow setup. It edits the profile's
// header and most switches of its settings block, chooses where the profile lives (the
// global default, the album's own, a named profile) and asks the setup dialog to save or
// reload it. Its "Show" and "Play" boxes add and remove the setup dialog's tabs.
#pragma once

#include "core/dialogs/color_button.h"
#include "platform/afx/controls.h"
#include "slideshow/setup/slideshow_setup_dialog.h"

class CSlideShowGeneralPage : public CSlideShowSetupPage {
public:
    CSlideShowGeneralPage(CSlideShowProfile* profile, BOOL album);

    BOOL OnInitDialog() override;

    // The page values (what the controls show), loaded from the profile and stored back.
    UINT m_delay = 5; // seconds
    int m_manual = 0;
    int m_random = 0;
    int m_loop = 0;
    int m_music = 0;
    int m_sounds = 0;
    int m_wait = 0;
    int m_pad = 0;
    int m_padPosition = -1; // 0 top, 1 bottom
    int m_padTransparent = 0;
    int m_frames = -1;
    int m_framesRandom = 0;
    int m_framesAtOnce = -1;
    int m_randomPosition = 0;
    int m_zoom = 0;
    UINT m_zoomLimit = 100;
    int m_stay = 0;
    int m_hideCursor = 0;
    int m_fill = 1;
    int m_useTexture = -1;
    CString m_texture;
    int m_fileInfo = 0;
    int m_captions = 0;
    int m_transitions = 0;
    int m_effects = 0;
    int m_shapes = 0;
    int m_title = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnReloadProfile(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    void LoadValues();
    void StoreValues();
    void FillTextures();
    void SaveTextureHistory();
    void FillProfiles();
    void SelectProfile();
    void ChooseProfile();
    void NewProfile();
    void DeleteProfile();
    void RefreshStates();
    void ApplyManualRule();
    void ApplyFramesRule();
    void ApplyZoomRule();
    void ApplyPadRule();
    void ApplyTextureRule();
    void ApplySoundsRule();
    void ApplyLoopRule();
    void SendTabStatus(int page, int box);

    CSlideShowProfile* m_profile; // the setup dialog's working copy
    BOOL m_album;
    CSpinButtonCtrl m_zoomSpin;
    CSpinButtonCtrl m_delaySpin;
    CColorCtrl m_color;
};

// Enables the texture box and its Browse button when "Texture:" is chosen, disables them
// for "Color:", and leaves them alone with neither.
void EnableBackgroundTexture(HWND page);

// The image file dialog on the texture box's text; OK puts the chosen path in the box.
void BrowseTexture(HWND page);
