// batch/acquire_wizard.cpp
//
// The scanner and camera wizards. Both keep the run's context in one bag: the destination the
// pictures go to ("DestFolderInit", which the destination step takes as its folder), the light
// General page, the document, and no retain or multi-page choices (acquired pictures have no
// folder structure and arrive one by one).
#include "batch/acquire_wizard.h"

#include "batch/batch_item.h"
#include "batch/batch_processor.h"
#include "batch/batch_wizard.h"
#include "batch/param_bag.h"
#include "batch/scenario.h"
#include "batch/scenario_function.h"
#include "batch/scenario_store.h"
#include "batch/twain_batch.h"
#include "batch/wizard_messages.h"
#include "core/corva_doc.h"
#include "core/dialogs/small_dialogs.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/dialog_table.h"

namespace {

// Carries an acquisition from its settings pages to its report. Run fills the bag, loads the last
// used profile into the scenario, adds a page per step and shows the wizard. After Finish it
// stores the scenario and calls the derived sheet's Acquire, which lends a CBatchProcessor the bag
// and a local item list, lets the scanner or camera import drive it, and ends in ShowResults.
// Pages and bag last for one run, and the scenario must outlive both.
constexpr int kHeaderImages[] = { 365, 364, 352 };

} // namespace

// ---- CAcquireSheetBase ------------------------------------------------------------------------

CAcquireSheetBase::CAcquireSheetBase(CWnd* parent, LPCTSTR destFolder, LPCTSTR captionPrefix)
    : CBaseSheet(kSheetNoApply, 0, parent, 0)
    , m_parent(parent)
    , m_destFolder(destFolder)
    , m_captionPrefix(captionPrefix)
{
    SetTitle("Album setup");
}

CAcquireSheetBase::~CAcquireSheetBase()
{
    DeletePages();
}

void CAcquireSheetBase::DeletePages()
{
    for (CPropertyPage* page : m_ownPages) {
        if (page->m_hWnd && ::IsWindow(page->m_hWnd))
            page->DestroyWindow();
        delete page;
    }
    // Run and the destructor both come here; emptying the list keeps the second call from deleting
    // the same pages again.
    m_ownPages.clear();
}

void CAcquireSheetBase::AddFunctionPages(CScenario* scenario, LPCTSTR captionPrefix, CParamBag* bag)
{
    if (!scenario)
        return;
    int counter = 0;
    scenario->ResetOrdered();
    while (IScenarioFunction* f = scenario->NextOrdered()) {
        CString title;
        f->GetPageTitle(&title, 0);
        // The header image follows the step's position: steps 0, 1, 2 and 3 get 365, 364, 352 and
        // 365 again. The page works on the scenario's own function object and the shared bag, not
        // on copies made here.
        auto* page = new CScenarioFunctionPage(
            CString(captionPrefix) + title, kHeaderImages[counter % 3], f, bag, 0);
        m_ownPages.push_back(page);
        AddPage(page);
        ++counter;
    }
    scenario->ResetCursors();
}

INT_PTR CAcquireSheetBase::DoModal()
{
    const INT_PTR result = CBaseSheet::DoModal();
    // A sheet closed with IDOK counts as finished too, so Run has a single value to test for.
    return result == IDOK ? ID_WIZFINISH : result;
}

INT_PTR CAcquireSheetBase::Run(CScenario* scenario, CCorvaDoc* document)
{
    if (!scenario)
        return IDCANCEL;
    m_bag = ComPtr<CParamBag>::Adopt(CParamBag::Create());
    m_bag->PutString(kBagDestFolderInit, m_destFolder);
    m_bag->PutDword(kBagGeneralLight, 1);
    const ComPtr<CCorvaDoc> keepDocument(document); // the window may close while the wizard runs
    if (document)
        m_bag->PutPointer(kBagDocument, document);
    CString profile;
    ReadLastUsedProfile(scenario, &profile);
    // The profile is named and loaded before the pages are added, so the steps already hold their
    // stored settings by then. With no last used profile the name falls back to "Default".
    scenario->SetProfile(profile.IsEmpty() ? "Default" : profile.GetString());
    LoadProfile(scenario);
    AddFunctionPages(scenario, m_captionPrefix, m_bag.Get());
    scenario->Prepare(m_bag.Get());
    m_bag->PutPointer(kBagScenario, scenario);
    m_bag->PutDword(kBagHideRetainBox, 1);
    m_bag->PutDword(kBagHideMultiPage, 1);
    // The flag has to be set before DoModal, because the sheet's style is fixed when its window is
    // created.
    m_psh.dwFlags |= PSH_WIZARD;
    const INT_PTR result = DoModal();
    if (result == ID_WIZFINISH) {
        // The scenario is stored before the acquisition, so the chosen settings are kept even when
        // the scanner or camera fails. After a cancel neither the scenario nor the last used
        // profile is written.
        SaveScenario(scenario->GetName(), scenario->GetProfile(), scenario, nullptr);
        Acquire(scenario);
        SaveLastUsedProfile(scenario, scenario->GetProfile());
    }
    // Reached after a cancel as well, because Prepare has already run by then. It needs the bag,
    // which is therefore released last, after the pages that were given a pointer to it.
    scenario->EndRun(m_bag.Get());
    DeletePages();
    m_bag = nullptr;
    return result;
}

void CAcquireSheetBase::ShowResults(CBatchProcessor& processor, BOOL show)
{
    DWORD processed = 0, errors = 0;
    CString logFile;
    int result = 0;
    processor.GetResults(&processed, &errors, &logFile, &result);
    processor.SetParamBag(nullptr);
    BatchRunReport report;
    report.processed = processed;
    report.errors = errors;
    report.logFileName = logFile;
    report.result = result;
    // The report is stored even when show is FALSE, so the code that started the wizard can still
    // read the outcome of a run that displayed nothing.
    SetLastBatchRunReport(report);
    if (show) {
        CBatchResultDlg done(m_parent, processed, errors, "", logFile, result);
        done.DoModal();
    }
    processor.OpenWindowsAfterRun();
}

LRESULT CAcquireSheetBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == GetWizardRepaintMessage()) {
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        return 0;
    }
    return CBaseSheet::WindowProc(message, wParam, lParam);
}

// ---- CAcquireWizardSheet ----------------------------------------------------------------------

CAcquireWizardSheet::CAcquireWizardSheet(CWnd* parent, LPCTSTR destFolder, CStringArray* results)
    : CAcquireSheetBase(parent, destFolder, "Acquire multiple - ")
    , m_results(results)
{
}

void CAcquireWizardSheet::Acquire(CScenario* scenario)
{
    BOOL stop = FALSE;
    CProcessingDlg progress(m_parent, &stop, nullptr);
    CBatchProcessor processor;
    CPtrArray items;
    processor.SetProgressWindow(nullptr);
    // Detaching a temporary copy hands the processor a reference of its own. Detaching m_bag
    // itself would leave Run with a null bag for EndRun.
    processor.SetParamBag(ComPtr<CParamBag>(m_bag).Detach());
    processor.SetItems(&items);
    HWND owner = m_parent ? m_parent->m_hWnd : nullptr;
    // The progress window is optional: if it can't be created, the run goes on without one and the
    // parent window, if any, serves as owner.
    if (progress.CreateIndirect(FindCorvanDialog(IDD_PROCESSING), m_parent)) {
        processor.SetProgressWindow(progress.m_hWnd);
        owner = progress.m_hWnd;
    }
    AcquireTwainBatch(owner, &processor, scenario);
    for (INT_PTR i = 0; i < items.GetSize(); ++i) {
        auto* item = static_cast<CBatchItem*>(items[i]);
        const CString file = item->GetCurrentFile(0);
        // A page the scenario failed on wrote nothing: only written files reach the caller.
        if (m_results && !file.IsEmpty() && ::GetFileAttributes(file) != INVALID_FILE_ATTRIBUTES)
            m_results->Add(file);
    }
    DeleteBatchItems(&items);
    // The list is a local declared after the processor and so is destroyed before it; the
    // processor must not keep its address.
    processor.SetItems(nullptr);
    // Closed before ShowResults, so the progress window is gone when the modal result dialog
    // opens.
    if (progress.m_hWnd)
        progress.DestroyWindow();
    ShowResults(processor);
}

// ---- CWiaWizardSheet --------------------------------------------------------------------------

CWiaWizardSheet::CWiaWizardSheet(
    CWnd* parent, LPCTSTR destFolder, std::vector<CStringPair>* results)
    : CAcquireSheetBase(parent, destFolder, "Acquire From Camera - ")
    , m_results(results)
{
}

void CWiaWizardSheet::Acquire(CScenario* scenario)
{
    CBatchProcessor processor;
    CPtrArray items;
    processor.SetParamBag(ComPtr<CParamBag>(m_bag).Detach());
    processor.SetItems(&items);
    processor.SetScenario(scenario);
    processor.OpenLog();
    processor.ResetIncrement();
    const HRESULT hr
        = ImportFromWiaDevice(m_parent ? m_parent->m_hWnd : nullptr, &processor, m_results);
    int outcome = kBatchCompleted;
    // A negative result is logged as fatal, 1 (S_FALSE) as stopped, and 0 leaves the run
    // completed. A stopped run still shows its report below, since 1 >= 0; a negative result only
    // has it stored.
    if (hr < 0) {
        outcome = kBatchFatal;
        processor.WriteLog("", FALSE);
    } else if (hr == 1) {
        outcome = kBatchStopped;
    }
    processor.CloseLog(outcome);
    processor.SetItems(nullptr);
    // A run that failed before anything was chosen (no camera, no camera access) ends at the
    // message that told the person why; a report of a conversion would tell of none.
    ShowResults(processor, hr >= 0);
}
