// imagefile/crw_settings_page.h
//
// CCrwSettingsPage: the property page "Canon CRW" on which the development settings of Canon
// raw pictures are edited, either the global defaults (in the options sheet: options mode) or
// one item's own settings (in the item's properties). The page works on a copy; after the
// sheet closed with OK the caller takes the working record and the "All by default" flag
// (the item follows the global defaults).
#pragma once

#include "core/crw_develop_settings.h"
#include "platform/win32/comctl/comctl.h"

class CCrwSettingsPage {
public:
    // With a record the page edits a copy of it; without one, a copy of the global defaults.
    // "All by default" starts checked when neither a record is given nor options mode is on;
    // in options mode it and "Apply" are hidden.
    CCrwSettingsPage(const CrwDevelopSettings* record, BOOL optionsMode);
    CCrwSettingsPage(const CCrwSettingsPage&) = delete;
    CCrwSettingsPage& operator=(const CCrwSettingsPage&) = delete;

    // The page for a property sheet's list of pages.
    PROPSHEETPAGE m_psp {};

    const CrwDevelopSettings& GetSettings() const { return m_settings; }
    BOOL IsAllByDefault() const { return m_allByDefault; }

private:
    static INT_PTR CALLBACK PageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
    void FillLists(HWND page);
    void ShowRecord(HWND page);
    void UpdateEnabling(HWND page);
    void TakeValues(HWND page);

    CrwDevelopSettings m_settings; // the working record
    CrwDevelopSettings m_opened; // for Reset
    BOOL m_optionsMode;
    BOOL m_allByDefault;
    BOOL m_allByDefaultOpened; // for Reset
};
