// batch/acquire_wizard.h
//
// The acquisition wizards: pictures scanned from the TWAIN source or imported from a camera
// go into a folder through a scenario of their own. One page per step (its first settings
// page only, no scenario editor); on Finish the scenario is stored, the acquisition runs
// with the processor's log, and the result of the run is shown.
#pragma once

#include "batch/wia_import.h"
#include "core/dialogs/base_sheet.h"
#include "platform/afx/collections.h"
#include "platform/ole/com_ptr.h"

#include <vector>

class CBatchProcessor;
class CCorvaDoc;
class CParamBag;
class CScenario;

class CAcquireSheetBase : public CBaseSheet {
public:
    ~CAcquireSheetBase() override;

    // The wizard's result: ID_WIZFINISH after Finish, IDCANCEL otherwise. The scenario stays
    // the caller's.
    INT_PTR Run(CScenario* scenario, CCorvaDoc* document);
    // One page per step in the scenario's page order, titled prefix + the step's first page
    // title, the header tones taking turns.
    void AddFunctionPages(CScenario* scenario, LPCTSTR captionPrefix, CParamBag* bag);

    INT_PTR DoModal() override;

protected:
    CAcquireSheetBase(CWnd* parent, LPCTSTR destFolder, LPCTSTR captionPrefix);
    // Runs the acquisition after Finish; the processor's results are shown afterwards.
    virtual void Acquire(CScenario* scenario) = 0;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Keeps the processor's report of the run for the windows that started it and, with show,
    // shows it; the processor lets go of the wizard's values.
    void ShowResults(CBatchProcessor& processor, BOOL show = TRUE);

    CWnd* m_parent;
    CString m_destFolder;
    CString m_captionPrefix;
    ComPtr<CParamBag> m_bag; // the run's values, for as long as Run runs

private:
    void DeletePages();
    std::vector<CPropertyPage*> m_ownPages;
};

// Pages from the scanner's feeder; results receives the path of each file written.
class CAcquireWizardSheet : public CAcquireSheetBase {
public:
    CAcquireWizardSheet(CWnd* parent, LPCTSTR destFolder, CStringArray* results);

protected:
    void Acquire(CScenario* scenario) override;

private:
    CStringArray* m_results;
};

// Pictures (and their sound files) from a camera; results receives one pair per picture.
class CWiaWizardSheet : public CAcquireSheetBase {
public:
    CWiaWizardSheet(CWnd* parent, LPCTSTR destFolder, std::vector<CStringPair>* results);

protected:
    void Acquire(CScenario* scenario) override;

private:
    std::vector<CStringPair>* m_results;
};
