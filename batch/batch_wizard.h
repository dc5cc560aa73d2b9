// batch/batch_wizard.h
//
// The batch wizard: a wizard sheet with one page per settings page of every step of a
// scenario (and, for a scenario built by the user, the scenario editor page last). On Finish
// it collects the files through its caller, runs the batch processor behind the progress
// dialog and shows the result of the run.
//
// A step's settings dialog lives inside CScenarioFunctionPage: the page asks the step to make,
// fill and read the dialog, and relays the wizard buttons the dialog wants and its requests to
// save or switch the scenario's profile.
#pragma once

#include "core/dialogs/base_sheet.h"
#include "platform/afx/collections.h"
#include "platform/afx/dialog.h"
#include "platform/ole/com_ptr.h"

struct IScenarioFunction;
class CParamBag;
class CScenario;
class CMosaicDoc;

// Appends one new CBatchItem per file to process to items; selection is the bag's source
// range (0 all, 1 filtered, 2 selected), context the caller's value given to Run.
using BatchItemCollector = void (*)(
    CPtrArray* items, DWORD selection, void* context, BOOL includeSubFolders, LPCTSTR wildcard);

// Puts a step's settings dialog on its wizard page, right of the header picture and as far
// from it as the picture is from the page's edge.
void PlaceStepDialogOnPage(HWND page, HWND dialog);

class CScenarioFunctionPage : public CContextHelpPage {
public:
    CScenarioFunctionPage(LPCTSTR title, int headerImageId, IScenarioFunction* function,
        CParamBag* bag, int pageIndex);

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    LRESULT OnWizardBack() override;
    LRESULT OnWizardNext() override;
    BOOL OnWizardFinish() override;

    HWND GetSettingsDialog() const { return m_dialog; }
    IScenarioFunction* GetFunction() const { return m_function; }
    int GetHeaderImageId() const { return m_headerImageId; }
    // Asks the settings dialog which buttons it wants and shows them.
    void UpdateWizardButtons();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CString m_title;
    int m_headerImageId;
    IScenarioFunction* m_function; // kept alive by the scenario
    HWND m_dialog = nullptr;
    CParamBag* m_bag;
    int m_pageIndex;
    int m_direction = 0; // 1 after Next on this page, 0 after Back
};

class CBatchWizardSheet : public CBaseSheet {
public:
    explicit CBatchWizardSheet(CWnd* parent);
    ~CBatchWizardSheet() override;

    // The wizard's result: ID_WIZFINISH (0x3025) after Finish, IDCANCEL otherwise.
    INT_PTR Run(BatchItemCollector collector, void* context, LPCTSTR titlePrefix,
        CScenario* scenario, DWORD selection, DWORD filter, CMosaicDoc* document, CPtrArray* items,
        DWORD singleSelection);

    void AddScenarioPages(CScenario* scenario, LPCTSTR titlePrefix, CParamBag* bag);
    CScenario* CreateNewScenarioPages(LPCTSTR titlePrefix, CParamBag* bag);

    CScenario* GetScenario() const { return m_scenario; }
    CParamBag* GetParamBag() const { return m_bag.Get(); }

    INT_PTR DoModal() override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT OnSaveScenario();
    LRESULT OnLoadProfile(LPCTSTR profile);

private:
    void DeletePages();

    CWnd* m_parent;
    CScenario* m_scenario = nullptr;
    ComPtr<CParamBag> m_bag; // the run's values, for as long as Run runs
    std::vector<CPropertyPage*> m_ownPages;
};

// The result of a run: counts, the log file and a line saying how the run ended.
class CBatchResultDlg : public CDialog {
public:
    CBatchResultDlg(CWnd* parent, DWORD processed, DWORD errors, LPCTSTR message,
        LPCTSTR logFileName, int result);

    BOOL OnInitDialog() override;

protected:
    void OnViewLog();
    DECLARE_MESSAGE_MAP()

private:
    DWORD m_processed;
    DWORD m_errors;
    CString m_message;
    CString m_logFileName;
    int m_result;
};

// The process-wide report of the last finished run (for the windows that started it).
struct BatchRunReport {
    DWORD processed = 0;
    DWORD errors = 0;
    int result = 0;
    CString logFileName;
};
BatchRunReport GetLastBatchRunReport();
void SetLastBatchRunReport(const BatchRunReport& report);
