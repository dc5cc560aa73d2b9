// batch/scenario_editor_page.h
//
// The scenario editor: the batch wizard's last page when the user builds the scenario. A
// tree holds the steps in their groups ("For every image", "For all images", "For results");
// the selected step's settings dialogs appear beside it, one tab per page. From here
// scenarios are started anew, loaded, saved, exported, imported and deleted. Finish checks
// the order of the steps and their settings, offers to store a new scenario, and stores a
// named one before the run.
//
// Each step item of the tree holds one reference to its step; the wizard's working scenario
// is rebuilt from the tree whenever the page's values are taken.
#pragma once

#include "core/dialogs/base_sheet.h"

#include <vector>

struct IScenarioFunction;
class CParamBag;
class CScenario;

// Puts a step's settings dialog below the editor's tabs, cut to the room inside the property
// group so that the group's frame stays in view.
void PlaceStepDialogInEditor(HWND editor, HWND dialog);

class CScenarioEditorPage : public CContextHelpPage {
public:
    CScenarioEditorPage(LPCTSTR title, CScenario* scenario, CParamBag* bag);
    ~CScenarioEditorPage() override;

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnWizardFinish() override;
    void OnReset() override;

    // Adds a step of that id to a group (1 every image, 2 all images, 3 results) behind the
    // selected step of that group, else at the group's end, and selects it; FALSE when the
    // step cannot be made or the group is none of these.
    BOOL AddFunction(DWORD id, int group);
    // Replaces the tree by copies of the scenario's steps, with its name and profile.
    void FillFrom(CScenario* scenario);
    // A new scenario: "New scenario", profile "Default", with "Destination folder" and "Save
    // format" to start from.
    void NewScenario();

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    HWND Tree() const;
    HTREEITEM GroupItem(int group, BOOL create);
    IScenarioFunction* ItemFunction(HTREEITEM item) const;
    HTREEITEM SelectedItem() const;
    void ClearTree();
    // The steps of the tree into target (after a General step when one is given), prepared
    // with the run's bag.
    void BuildScenario(CScenario* target, IScenarioFunction* general);
    // Every page of the selected step taken with validation, then the working scenario
    // rebuilt with the edits' name and profile; FALSE (the failing page shown) when refused.
    BOOL TakeData();
    void ShowFunction(IScenarioFunction* f);
    void HideFunction();
    void ShowPage(int page);
    int TabOfPage(int page) const;
    void SyncTabs();
    void SelectFunction(IScenarioFunction* f, int page);
    void UpdateButtons();
    void Repaint();
    void ShowNameAndProfile(LPCTSTR name, LPCTSTR profile);

    void OnAdd();
    void OnDelete();
    void OnMove(BOOL up);
    void OnLoad();
    void OnSave();
    // The Save dialog over a scenario built from the tree; on OK it is stored under the
    // chosen name and profile, which the page and the working scenario take. remember: the
    // scenario becomes the one used last. FALSE when nothing was stored.
    BOOL SaveThroughDialog(BOOL remember);
    void OnManage();
    BOOL ValidateFunctions();
    BOOL StoreNamedScenario();

    CString m_title;
    CScenario* m_scenario;
    CParamBag* m_bag;
    HTREEITEM m_groups[3] {};
    IScenarioFunction* m_shown = nullptr; // the step whose dialogs show (a tree item's)
    std::vector<HWND> m_pageWindows; // the shown step's dialogs, one per page
    int m_currentPage = 0;
    BOOL m_new = TRUE; // not loaded or saved since New
    BOOL m_activated = FALSE; // the first activation has loaded or begun a scenario
};
