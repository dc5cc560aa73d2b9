// imagefile/acquisition/twain_advanced_dialog.h
//
// CTwainAdvancedDlg (307): edits a TWAIN settings record before an acquisition: the source
// among the installed ones, the scan frame in inches, resolution, depth, picture kind,
// orientation, brightness and contrast, each with a way back to the source's own default.
#pragma once

#include "imagefile/acquisition/twain_settings.h"
#include "platform/afx/dialog.h"

class CTwainAdvancedDlg : public CDialog {
public:
    CTwainAdvancedDlg(CWnd* parent, TwainSettings* settings);

    INT_PTR DoModal() override;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // Every control from the record.
    void RefreshControls();
    void SelectSource();
    void FillSources();
    void EnableFrameEdit(int index);
    void EnableLevel(int box, int edit, int spin);
    void EnableCustomBits();
    // The typed level, or FALSE (with the message shown) when it is not in -1000..1000.
    BOOL ReadLevel(int edit, int* value);

    TwainSettings* m_settings;
    BOOL m_erasePending = TRUE; // the sources are enumerated after the first paint
    BOOL m_frameDefault[4] = {};
    int m_bitsIndex = 0;
    int m_customBits = 0;
    CString m_resolutionText;
    CString m_frameText[4];
    BOOL m_brightnessDefault = FALSE;
    BOOL m_contrastDefault = FALSE;
    int m_pixelTypeIndex = 0;
    int m_orientationIndex = 0;
    int m_brightness = 0;
    int m_contrast = 0;
};
