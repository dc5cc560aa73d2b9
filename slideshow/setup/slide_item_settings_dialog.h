// slideshow/setup/slide_item_settings_dialog.h
//
// CSlideItemSettingsDlg: the "General" tab of an item's slideshow settings. With "Use
// preferred settings for this item" ticked the item keeps its own display time, zoom limit
// and background (a colour, or a texture from the recent textures the show's general page
// shares); unticked, the item follows the show and the other controls are off.
#pragma once

#include "core/dialogs/color_button.h"
#include "platform/afx/controls.h"
#include "slideshow/setup/slideshow_setup_dialog.h"

class CSlideItemSettingsDlg : public CSlideShowSetupPage {
public:
    explicit CSlideItemSettingsDlg(CSlideShowProfile* profile);

    BOOL OnInitDialog() override;

    // The page values (what the controls show).
    int m_usePreferred = 0;
    UINT m_delay = 5; // seconds
    UINT m_zoom = 100; // percent
    int m_useTexture = 0; // 0 colour, 1 texture
    CString m_texture;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void ApplyPageRules() override;

private:
    CSlideShowProfile* m_profile; // the setup dialog's working copy
    CColorCtrl m_color;
    CSpinButtonCtrl m_delaySpin;
    CSpinButtonCtrl m_zoomSpin;
};
