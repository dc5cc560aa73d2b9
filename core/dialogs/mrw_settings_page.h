// core/dialogs/mrw_settings_page.h
//
// CMrwSettingsPage: the "Minolta MRW" page, how Minolta raw pictures are developed. In the
// options dialog it edits the program's settings (the options General\Mrw*); opened by the
// item properties with one file's record it edits that record, and then shows "Use custom
// settings" (the file follows its own settings, not the program's) and "&Apply" (takes the
// values and ends the sheet with OK).
#pragma once

#include "core/dialogs/base_sheet.h"
#include "core/mrw_settings.h"

class CMrwSettingsPage : public CContextHelpPage {
public:
    // record: the file's record, written on OK only; null: the program's settings.
    explicit CMrwSettingsPage(MrwSettings* record = nullptr);

    // After OK: the settings the page stands for changed (for a file, also when "Use custom
    // settings" changed); the record's changed flag says the same.
    BOOL m_changed = FALSE;

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void SetupSlider(int id, int minimum, int maximum, int step, int position);
    void ShowSliderTexts();
    // Which controls take input: a file's values only while "Use custom settings" is ticked,
    // the white balance only without "Black && White", the gains only with "Custom".
    void ApplyEnablingRules();
    void EnableGains(BOOL on);
    void ShowGains();
    BOOL IsCustomChecked() const;

    MrwSettings* m_record; // null in the options dialog
    MrwSettings m_opened; // what the page opened with
    int m_interpolation;
    int m_whiteBalance;
    double m_red, m_green, m_blue;
    int m_colorMode;
    int m_brightness;
    int m_contrast;
};
