// batch/scenario_dialogs.h
//
// The dialogs around stored scenarios: the tree of steps a scenario can take, the trees of
// predefined and stored scenarios with their profiles (to load one, to save under a name and
// profile, or to import, export and delete), and the exchange of scenarios through files of
// the scenario store's own layout. Every tree shows the scenario pictures (bitmap 531).
#pragma once

#include "core/dialogs/base_sheet.h"
#include "platform/afx/dialog.h"
#include "platform/win32/comctl/comctl.h"

#include <deque>
#include <vector>

class CScenario;

// The builders of the predefined scenarios, by their names ("Convert format", "Frame",
// "Acquire scenario" ...); null for another name. The caller deletes the scenario.
CScenario* BuildPredefinedScenario(LPCTSTR name);

// The pictures of the scenario trees, made once for the process (trees share them and never
// destroy them).
HIMAGELIST GetScenarioTreeImages();
// A text item with picture image and data under parent, after the sibling after (TVI_LAST,
// TVI_FIRST, TVI_SORT); null when the tree refused it.
HTREEITEM InsertScenarioTreeItem(
    HWND tree, HTREEITEM parent, LPCTSTR text, int image, LPARAM data, HTREEITEM after = TVI_LAST);

// "Available functions": the groups "For every image" and "For all images", under each the
// categories "Image processing" and "File processing", under them the steps a user may add
// (never General, General for twain, or the image functions that need a person's choice on
// each picture). OK is offered for a step only; it gives the step's id and its group.
class CAvailableFunctionsDlg : public CContextHelpDialog {
public:
    explicit CAvailableFunctionsDlg(CWnd* parent);
    BOOL OnInitDialog() override;
    void OnOK() override;

    int m_id = -1;
    int m_group = 0; // 1 "For every image", 2 "For all images"

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    HWND Tree() const;
    HTREEITEM CategoryItem(HTREEITEM root, DWORD category);
    void ShowChoice();
};

// What a scenario tree's selection names.
struct ScenarioTreeChoice {
    CString name;
    CString profile; // "Default" for a scenario's own item
    BOOL predefined = FALSE;
    BOOL hasProfile = FALSE; // a profile item was chosen
};

// The tree of the predefined scenarios (each marked "(Predefined)") followed by the stored
// ones, every scenario with its stored profiles below it.
class CScenarioTreeDlg : public CContextHelpDialog {
public:
    BOOL OnInitDialog() override; // the tree filled
    // The selection; FALSE (choice untouched but for hasProfile) without one.
    BOOL GetSelectedScenarioItem(ScenarioTreeChoice* choice) const;
    // Selects the scenario's item (the profile's below it when there is one) and focuses the
    // tree; nothing when the scenario is not shown.
    void SelectScenarioItem(LPCTSTR name, LPCTSTR profile);

protected:
    CScenarioTreeDlg(UINT templateId, CWnd* parent);
    HWND Tree() const;
    void FillScenarioTree();

private:
    std::deque<CString> m_predefinedNames; // the item data of the predefined roots
};

// "Load scenario": OK (or a double click) gives the chosen scenario and profile.
class CLoadScenarioDlg : public CScenarioTreeDlg {
public:
    explicit CLoadScenarioDlg(CWnd* parent);
    BOOL OnInitDialog() override;
    void OnOK() override;

    ScenarioTreeChoice m_choice;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// "Available scenarios": Import..., Export... and Delete over the scenario tree.
class CScenarioManagerDlg : public CScenarioTreeDlg {
public:
    explicit CScenarioManagerDlg(CWnd* parent);
    BOOL OnInitDialog() override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void OnDelete();
    void UpdateButtons();
};

// "Save scenario": the stored scenarios (not the predefined ones) with their profiles; a new
// scenario or profile is added and named in place, and one may be deleted from the store. OK
// gives the chosen name and profile; the names are the store's to accept or refuse.
class CSaveScenarioDlg : public CContextHelpDialog {
public:
    explicit CSaveScenarioDlg(CWnd* parent);
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    ScenarioTreeChoice m_choice;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    HWND Tree() const;
    void Fill();
    void AddNewItem(HTREEITEM parent, LPCTSTR text, int image);
    void OnDelete();
    BOOL OnEndLabelEdit(const NMTVDISPINFO* info);
    void UpdateButtons();

    HTREEITEM m_naming = nullptr; // the new item being named
    BOOL m_editing = FALSE; // a label is being edited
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
