// batch/scenario_editor_page.h
//
// The scenario editor: the batch wizard's last page when the user builds the scenario. A
// tree holds the steps in their groups ("For every image", "For all images", "For results");
// the selected step's settings dialogs appear in the tabs beside it. From here scenarios are
// started anew, loaded, saved, exported, imported and deleted. Finish checks the steps and
// stores the scenario under its name and profile before the run.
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

    // Appends a step of that id to a group (0 every image, 1 all images, 2 results) and
    // selects it; FALSE when the step cannot be made.
    BOOL AddFunction(DWORD id, int group);
    // Replaces the tree by the steps of scenario (copies of them), with its name and profile.
    void FillFrom(CScenario* scenario);
    // The steps of the tree, in group and tree order, into the working scenario.
    void RebuildScenario();
    // Empties the tree: a new scenario named "Not defined", profile "Default".
    void NewScenario();
    // Takes the shown step's values (checked with check); FALSE when they were refused.
    BOOL TakeShownValues(BOOL check);
    // Stores the scenario under the name and profile of the edits; FALSE (with a message)
    // when the name cannot be used.
    BOOL StoreScenario();

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    HWND Tree() const;
    HTREEITEM GroupItem(int group, BOOL create);
    IScenarioFunction* ItemFunction(HTREEITEM item) const;
    HTREEITEM SelectedItem() const;
    void ShowFunction(IScenarioFunction* f);
    void HideFunction();
    void ShowPage(int page);
    void OnAdd();
    void OnDelete();
    void OnMove(BOOL up);
    void OnLoad();
    void OnManage();
    void UpdateButtons();
    void Repaint();

    CString m_title;
    CScenario* m_scenario;
    CParamBag* m_bag;
    HTREEITEM m_groups[3] {};
    IScenarioFunction* m_shown = nullptr; // the step whose dialogs show (a tree item's)
    std::vector<HWND> m_pageWindows;
    std::vector<int> m_pageIndexes; // the step's page of each tab
    int m_currentPage = 0;
    BOOL m_new = TRUE;
};
