// batch/scenario_dialogs.h
//
// The dialogs around stored scenarios: the list of steps a scenario can take, the tree of
// predefined and stored scenarios with their profiles (to load one, or to import, export and
// delete), and the exchange of scenarios through files of the scenario store's own layout.
#pragma once

#include "platform/afx/dialog.h"

#include <vector>

class CScenario;

// The builders of the predefined scenarios, by their names ("Convert format", "Frame" ...);
// null for another name. The caller deletes the scenario.
CScenario* BuildPredefinedScenario(LPCTSTR name);

// "Available functions": one row per step a user may add (never General, General for twain or
// the steps that need a person's choice on each picture). OK gives the id and the group.
class CAvailableFunctionsDlg : public CDialog {
public:
    explicit CAvailableFunctionsDlg(CWnd* parent);
    BOOL OnInitDialog() override;
    void OnOK() override;

    DWORD m_id = 0;
    int m_group = 0; // 0 every image, 1 all images

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void ShowChoice();
    std::vector<DWORD> m_ids;
};

// The scenario tree. With choose set it picks a scenario and profile (OK); otherwise it
// manages them (Import, Export, Delete).
class CScenarioManagerDlg : public CDialog {
public:
    CScenarioManagerDlg(CWnd* parent, BOOL choose);
    BOOL OnInitDialog() override;
    void OnOK() override;

    CString m_name;
    CString m_profile;
    BOOL m_predefined = FALSE;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Fill();
    BOOL Selection(CString* name, CString* profile, BOOL* predefined, BOOL* isRoot) const;
    void Select(LPCTSTR name, LPCTSTR profile);
    void OnDelete();
    void UpdateButtons();
    BOOL m_choose;
};

// Writes the scenario profile (stored, else the predefined one built) into a file of the
// store's layout; FALSE when there is nothing to write or the file cannot be made.
BOOL ExportScenarioToFile(LPCTSTR name, LPCTSTR profile, LPCTSTR path);
// Imports every profile of every scenario of the file into the store, asking before one is
// replaced (Yes, No, Cancel). TRUE when anything came in; the last one's name and profile.
BOOL ImportScenariosFromFile(HWND owner, LPCTSTR path, CString* lastName, CString* lastProfile);
// The same behind the file choosers.
void ExportScenario(CWnd* owner, LPCTSTR name, LPCTSTR profile);
BOOL ImportScenarios(CWnd* owner, CString* lastName, CString* lastProfile);
