// batch/batch_wizard.cpp
//
// The batch wizard sheet, its function pages, the result dialog and the registered messages
// between them.
#include "batch/batch_wizard.h"

#include "album/mosaic_document.h"
#include "batch/batch_item.h"
#include "batch/batch_processor.h"
#include "batch/internal/batch_texts.h"
#include "batch/param_bag.h"
#include "batch/scenario.h"
#include "batch/scenario_editor_page.h"
#include "batch/scenario_function.h"
#include "batch/scenario_store.h"
#include "batch/scenario_structure.h"
#include "batch/wizard_messages.h"
#include "core/dialogs/small_dialogs.h"
#include "core/settings.h"
#include "core/string_resources.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/shell/shell.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/batch_dialogs.h"

#include <mutex>

// The id comes from a registered string, so code that registers the same string gets the same
// number, and the static registers it once, on the first call. The message travels both ways:
// UpdateWizardButtons sends it to a step's settings dialog and reads the reply as kWizardWants
// bits, while a page that receives it asks its dialog again.
UINT GetWizardButtonStatusMessage()
{
    static const UINT message = RegisterWindowMessage("CORVA_BWIZARD_BUT_STATUS");
    return message;
}

// Handled twice on its way: the page first takes over and checks its dialog's values, and only
// then passes the message to the sheet, which stores the scenario.
UINT GetSaveBatchScenarioMessage()
{
    static const UINT message = RegisterWindowMessage("WM_CORVA_SAVE_BATCHSCENARIO");
    return message;
}

// lParam is a pointer to the profile's name, so this message has to be sent, not posted: the text
// must still exist when the sheet reads it.
UINT GetLoadBatchScenarioMessage()
{
    static const UINT message = RegisterWindowMessage("WM_CORVA_LOAD_BATCHSCENARIO");
    return message;
}

UINT GetScenarioFunctionTabStatusMessage()
{
    static const UINT message = RegisterWindowMessage("WM_CORVA_SCENARIOFUNC_TAB_STATUS");
    return message;
}

namespace {

// AddScenarioPages picks an entry by page counter modulo 3, so the fourth page starts again with
// 365. HeaderColour names 365 and 364 and gives its default tone to the rest, here 352.
constexpr int kBatchWizardHeaderImages[] = { 365, 364, 352 };

// Whether a file can be made in folder: tried, as a read-only mount or a folder of another
// owner shows only then.
BOOL CanWriteInto(const CString& folder)
{
    char probe[MAX_PATH] = {};
    // With 0 as the unique number, GetTempFileName creates the file it names, which makes this a
    // real write test and is why the probe has to be deleted afterwards.
    if (GetTempFileName(folder, "gls", 0, probe) == 0)
        return FALSE;
    DeleteFile(probe);
    return TRUE;
}

// The completion line of a run that completed with errors: whether anything was written, and
// the destination that refused every file.
CString DescribeFailedRun(const BatchRunReport& report, CParamBag* bag)
{
    // An empty line leaves the wording to CBatchResultDlg, which has its own texts for a fatal
    // error and for a stopped run.
    if (report.result == kBatchFatal || report.result == kBatchStopped)
        return CString();
    // With 5 files and 5 errors nothing was written; with 5 files and 2 errors the run completed
    // with errors.
    CString line = report.errors >= report.processed ? batch_text::kNothingWritten
                                                     : batch_text::kCompletedWithErrors;
    // The write test needs a folder that the bag names and that exists as a directory. A missing
    // bag, value or directory leaves the general line without the destination.
    CString folder;
    const DWORD attributes = bag && bag->GetString(kBagDestFolder, folder) == S_OK
            && !folder.IsEmpty()
        ? GetFileAttributes(folder)
        : INVALID_FILE_ATTRIBUTES;
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)
        && !CanWriteInto(folder))
        line += CString("\n") + batch_text::kCannotWriteDestination + folder;
    return line;
}

// Guards g_lastReport. Reader and writer both copy the whole report under the lock, so the counts
// and the log name belong to the same run.
std::mutex g_reportLock;
BatchRunReport g_lastReport;

// The header band of a page: one of three tones, as the pages take turns.
COLORREF HeaderColour(int imageId)
{
    switch (imageId) {
    case 365:
        return RGB(58, 96, 150);
    case 364:
        return RGB(70, 130, 110);
    default:
        return RGB(120, 90, 140);
    }
}

// The progress dialog of a run: it gives the processor its window before it lets the
// worker begin, so the worker's first notice already finds it.
class CRunProgressDlg : public CProcessingDlg {
public:
    CRunProgressDlg(CWnd* parent, HANDLE startEvent, CBatchProcessor* processor)
        : CProcessingDlg(parent, nullptr, startEvent)
        , m_processor(processor)
    {
    }
    BOOL OnInitDialog() override
    {
        m_processor->SetProgressWindow(m_hWnd);
        return CProcessingDlg::OnInitDialog();
    }

private:
    // Borrowed: Run declares the processor before this dialog, so it outlives it.
    CBatchProcessor* m_processor;
};

} // namespace

// Posted rather than sent, so the redraw comes after messages already posted to the sheet, such as
// the button change in UpdateWizardButtons.
void PostWizardRepaint(HWND sheet)
{
    ::PostMessage(sheet, GetWizardRepaintMessage(), 0, 0);
}

UINT GetWizardRepaintMessage()
{
    static const UINT message = RegisterWindowMessage("CORVA_BWIZARD_REPAINT");
    return message;
}

BatchRunReport GetLastBatchRunReport()
{
    std::lock_guard<std::mutex> guard(g_reportLock);
    return g_lastReport;
}

void SetLastBatchRunReport(const BatchRunReport& report)
{
    std::lock_guard<std::mutex> guard(g_reportLock);
    g_lastReport = report;
}

// ---- CScenarioFunctionPage -------------------------------------------------------------------

void PlaceStepDialogOnPage(HWND page, HWND dialog)
{
    // The picture's corners are converted to page coordinates first. With a picture from 10 to 110
    // the dialog starts at 2 * 10 + 100 = 120, which leaves the same 10 units to the right of the
    // picture as to its left.
    RECT frame {};
    ::GetWindowRect(::GetDlgItem(page, IDC_BATCH_HEADER), &frame);
    ::ScreenToClient(page, reinterpret_cast<POINT*>(&frame.left));
    ::ScreenToClient(page, reinterpret_cast<POINT*>(&frame.right));
    ::SetWindowPos(dialog, nullptr, 2 * frame.left + (frame.right - frame.left), 0, 0, 0,
        SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The page owns neither the step nor the bag. The step lives in the scenario, so the sheet deletes
// its pages before the scenario goes.
CScenarioFunctionPage::CScenarioFunctionPage(
    LPCTSTR title, int headerImageId, IScenarioFunction* function, CParamBag* bag, int pageIndex)
    : CContextHelpPage(FindBatchDialog(IDD_BATCH_FUNCTION_PAGE))
    , m_title(title)
    , m_headerImageId(headerImageId)
    , m_function(function)
    , m_bag(bag)
    , m_pageIndex(pageIndex)
{
    m_psp.dwFlags |= PSP_USETITLE;
    // The sheet header keeps a bare pointer to the text, so it must point into the page's own
    // copy, and m_title must not change while the page is in use.
    m_psp.pszTitle = m_title.GetString();
}

BOOL CScenarioFunctionPage::OnInitDialog()
{
    // The dialog exists before the first data exchange fills it.
    if (m_function)
        m_function->CreateSettingsDialog(m_hWnd, &m_dialog, m_bag, m_pageIndex);
    CContextHelpPage::OnInitDialog();
    // The handle stays null when the step makes no dialog; the page then shows its header alone.
    if (m_dialog)
        PlaceStepDialogOnPage(m_hWnd, m_dialog);
    return TRUE;
}

// Carries values between the step and its dialog: loading fills the dialog from the step, saving
// lets the step read and judge the dialog's contents.
void CScenarioFunctionPage::DoDataExchange(CDataExchange* pDX)
{
    if (!m_function)
        return;
    if (!pDX->m_bSaveAndValidate) {
        m_function->SetDialogValues(m_dialog, m_bag, m_pageIndex);
        return;
    }
    // m_direction tells the step whether the user moves forward (1) or back (0). On failure the
    // exception ends the exchange as a failed field check would, so the page is not left.
    if (FAILED(m_function->GetDialogValues(m_dialog, m_bag, m_pageIndex, m_direction)))
        AfxThrowUserException(); // the step has told the user why
}

BOOL CScenarioFunctionPage::OnSetActive()
{
    // Starts as TRUE, so a step that does not touch the flag keeps its page. Returning FALSE below
    // refuses activation, and the wizard goes on to the neighbouring page in the direction of
    // travel.
    BOOL enabled = TRUE;
    if (m_function)
        m_function->IsPageEnabled(&enabled, m_bag, m_pageIndex);
    if (!enabled)
        return FALSE;
    UpdateWizardButtons();
    if (CPropertySheet* sheet = GetSheet())
        if (sheet->m_hWnd)
            ::SetWindowText(sheet->m_hWnd, m_title);
    return CContextHelpPage::OnSetActive();
}

// Chooses the sheet's buttons for this page: the settings dialog's own wish comes first, and the
// page's position in the sheet decides when there is none.
void CScenarioFunctionPage::UpdateWizardButtons()
{
    CPropertySheet* sheet = GetSheet();
    if (!sheet || !sheet->m_hWnd)
        return;
    // A page without a dialog, or a dialog that does not answer the message, gives 0 and so falls
    // back to the position rule.
    const DWORD wish = m_dialog
        ? static_cast<DWORD>(::SendMessage(m_dialog, GetWizardButtonStatusMessage(), 0, 0))
        : 0;
    DWORD buttons = 0;
    // A wish replaces the position rule entirely: a dialog that asks only for Next gets no Back
    // button, even on a middle page.
    if (wish & (kWizardWantsNext | kWizardWantsBack | kWizardWantsFinish)) {
        if (wish & kWizardWantsNext)
            buttons |= PSWIZB_NEXT;
        if (wish & kWizardWantsBack)
            buttons |= PSWIZB_BACK;
        if (wish & kWizardWantsFinish)
            buttons |= PSWIZB_FINISH;
    } else {
        // With three pages, page 0 gets Next, page 1 Back and Next, page 2 Back and Finish.
        const int index = sheet->GetPageIndex(this);
        if (index == 0)
            buttons = PSWIZB_NEXT;
        else if (index == sheet->GetPageCount() - 1)
            buttons = PSWIZB_BACK | PSWIZB_FINISH;
        else
            buttons = PSWIZB_BACK | PSWIZB_NEXT;
        // A single page is also index 0 and would have received Next with nowhere to go, so this
        // test comes last and overrides it.
        if (sheet->GetPageCount() == 1)
            buttons = PSWIZB_FINISH;
    }
    // Posted: the change follows the message being handled; the sheet is drawn again once
    // its buttons have changed places.
    ::PostMessage(sheet->m_hWnd, PSM_SETWIZBUTTONS, 0, static_cast<LPARAM>(buttons));
    PostWizardRepaint(sheet->m_hWnd);
}

LRESULT CScenarioFunctionPage::OnWizardBack()
{
    // Set before the base class goes on, so that a data exchange it starts already passes the
    // right direction to the step.
    m_direction = 0;
    return CContextHelpPage::OnWizardBack();
}

LRESULT CScenarioFunctionPage::OnWizardNext()
{
    m_direction = 1;
    return CContextHelpPage::OnWizardNext();
}

BOOL CScenarioFunctionPage::OnWizardFinish()
{
    // Finish moves forward as Next does: the last page's values are checked before the run.
    m_direction = 1;
    // FALSE keeps the wizard open on this page, so a refused value prevents the run.
    return UpdatePageDataWithCheck(TRUE, TRUE);
}

// Receives the requests of the step's settings dialog, which is a child of this page, and relays
// to the sheet those that concern the whole scenario.
LRESULT CScenarioFunctionPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == GetWizardButtonStatusMessage()) {
        UpdateWizardButtons();
        return 0;
    }
    if (message == GetSaveBatchScenarioMessage()) {
        // The step must hold what the dialog shows before the sheet stores the scenario; if the
        // check fails, nothing is saved.
        if (UpdatePageDataWithCheck(TRUE, TRUE))
            if (CPropertySheet* sheet = GetSheet())
                ::SendMessage(sheet->m_hWnd, message, wParam, lParam);
        return 0;
    }
    if (message == GetLoadBatchScenarioMessage()) {
        // The call returns only after the sheet has loaded the profile into the steps, so the
        // exchange that follows fills this page's dialog with the new values. The old dialog
        // contents are not read back.
        if (CPropertySheet* sheet = GetSheet())
            ::SendMessage(sheet->m_hWnd, message, wParam, lParam);
        UpdatePageDataWithCheck(FALSE, FALSE);
        return 0;
    }
    // The header is an owner-drawn control, painted as one plain band of colour. The brush is made
    // for each paint and must be deleted, or every repaint would use up a GDI object.
    if (message == WM_DRAWITEM && wParam == IDC_BATCH_HEADER && lParam) {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        HBRUSH brush = CreateSolidBrush(HeaderColour(m_headerImageId));
        FillRect(item->hDC, &item->rcItem, brush);
        DeleteObject(brush);
        return TRUE;
    }
    return CContextHelpPage::WindowProc(message, wParam, lParam);
}

// ---- CBatchWizardSheet
// ---------------------------------------------------------------------------

CBatchWizardSheet::CBatchWizardSheet(CWnd* parent)
    : CBaseSheet(kSheetNoApply, 0, parent, 0)
    , m_parent(parent)
{
    // Stands only until a function page becomes active and puts its own title on the sheet.
    SetTitle("Convert format");
}

CBatchWizardSheet::~CBatchWizardSheet()
{
    DeletePages();
}

// Safe to repeat, as the list is emptied at the end: Run calls it when the wizard is over and the
// destructor calls it again. A page's window is destroyed before its object, since the window
// still sends messages to it.
void CBatchWizardSheet::DeletePages()
{
    for (CPropertyPage* page : m_ownPages) {
        if (page->m_hWnd && ::IsWindow(page->m_hWnd))
            page->DestroyWindow();
        delete page;
    }
    m_ownPages.clear();
}

// Makes one wizard page for each settings page of each step, in the scenario's order. Steps
// reporting 1, 0 and 2 pages give three wizard pages, with header images 365, 364 and 352, because
// the counter runs on across steps.
void CBatchWizardSheet::AddScenarioPages(CScenario* scenario, LPCTSTR titlePrefix, CParamBag* bag)
{
    if (!scenario)
        return;
    int counter = 0;
    // The walk uses a cursor kept inside the scenario, so it is reset here to begin at the first
    // step and again after the loop for whoever walks the scenario next.
    scenario->ResetOrdered();
    while (IScenarioFunction* f = scenario->NextOrdered()) {
        int count = 0;
        f->GetPageCount(&count);
        for (int p = 0; p < count; ++p) {
            CString title;
            f->GetPageTitle(&title, p);
            auto* page = new CScenarioFunctionPage(CString(titlePrefix) + " - " + title,
                kBatchWizardHeaderImages[counter % 3], f, bag, p);
            m_ownPages.push_back(page);
            AddPage(page);
            ++counter;
        }
    }
    scenario->ResetCursors();
}

// Builds a scenario from scratch with a general step and puts the editor page last. The caller
// receives ownership; Run deletes the scenario after the pages that point into it.
CScenario* CBatchWizardSheet::CreateNewScenarioPages(LPCTSTR titlePrefix, CParamBag* bag)
{
    auto* scenario = new CScenario;
    IScenarioFunction* general = nullptr;
    if (SUCCEEDED(CreateScenarioFunction(&general, kFuncGeneral)))
        scenario->AddToEveryImage(general);
    if (bag)
        bag->PutPointer(kBagScenario, scenario);
    AddScenarioPages(scenario, titlePrefix, bag);
    auto* editor = new CScenarioEditorPage(CString(titlePrefix) + "- scenario", scenario, bag);
    m_ownPages.push_back(editor);
    AddPage(editor);
    return scenario;
}

// Turns the sheet's IDOK into ID_WIZFINISH, the value Run tests before it starts any processing.
INT_PTR CBatchWizardSheet::DoModal()
{
    const INT_PTR result = CBaseSheet::DoModal();
    return result == IDOK ? ID_WIZFINISH : result;
}

// Fills the bag, builds the pages, shows the wizard and, after Finish, collects the files,
// processes them and reports. The scenario passed in stays the caller's; with null a new one is
// made and deleted here.
INT_PTR CBatchWizardSheet::Run(BatchItemCollector collector, void* context, LPCTSTR titlePrefix,
    CScenario* scenario, DWORD selection, DWORD filter, CMosaicDoc* document, CPtrArray* items,
    DWORD singleSelection)
{
    // Adopt takes over the reference that Create returns, so m_bag holds the bag without adding a
    // second one.
    m_bag = ComPtr<CParamBag>::Adopt(CParamBag::Create());
    m_bag->PutDword(kBagSelection, selection);
    m_bag->PutDword("Filter", filter);
    m_bag->PutDword("SingleSelection", singleSelection);
    // The document stays while the wizard and its run use it.
    const ComPtr<CMosaicDoc> keepDocument(document);
    if (document) {
        // Stored as a CCorvaDoc pointer, so readers of the bag must take it out as that same type.
        m_bag->PutPointer(kBagDocument, static_cast<CCorvaDoc*>(document));
        if (!document->IsAlbum())
            m_bag->PutString(kBagRootSrcFolder, document->GetPathName());
    }
    BOOL ownScenario = FALSE;
    if (scenario) {
        m_bag->PutPointer(kBagScenario, scenario);
        scenario->Prepare(m_bag.Get());
        CString profile;
        ReadLastUsedProfile(scenario, &profile);
        // A scenario with no remembered profile starts with "Default".
        scenario->SetProfile(profile.IsEmpty() ? "Default" : profile.GetString());
        LoadProfile(scenario);
        // A stored scenario that would change pictures without saving them (or write nothing
        // at all) is told before its pages: its steps are mended in the scenario editor.
        const ScenarioStructure verdict = AnalyzeScenarioStructure(scenario, m_bag.Get());
        if (verdict.fault != ScenarioStructure::kSound) {
            AppMessageBox(m_parent ? m_parent->m_hWnd : nullptr, verdict.message, MB_ICONSTOP);
            // Ends what Prepare began above. m_scenario has not been set yet, so the bag is the
            // only member to clear on this path.
            scenario->EndRun(m_bag.Get());
            m_bag = nullptr;
            return IDCANCEL;
        }
        AddScenarioPages(scenario, titlePrefix, m_bag.Get());
    } else {
        scenario = CreateNewScenarioPages(titlePrefix, m_bag.Get());
        scenario->Prepare(m_bag.Get());
        ownScenario = TRUE;
    }
    // The flag must be in the header before DoModal creates the sheet, and m_scenario must be set
    // before then too, as the save and load messages that arrive while the wizard is open work on
    // it.
    m_psh.dwFlags |= PSH_WIZARD;
    m_scenario = scenario;
    const INT_PTR result = DoModal();
    if (result == ID_WIZFINISH) {
        // A stored scenario keeps the values just entered. A new one is stored only when the user
        // saves it from the wizard.
        if (!ownScenario)
            SaveScenario(scenario->GetName(), scenario->GetProfile(), scenario, nullptr);
        // Read back from the bag instead of using the parameter, because a page may have changed
        // the choice.
        const DWORD chosen = m_bag->GetDwordOr(kBagSelection, 0);
        CString wildcard;
        if (m_bag->GetString(kBagIncSubFWildCard, wildcard) != S_OK || wildcard.IsEmpty())
            wildcard = "*.*";
        const BOOL subfolders = m_bag->GetDwordOr(kBagIncludeSubFolders, 0);
        CPtrArray ownItems;
        // A list from the caller is used directly and left to the caller; only the local list is
        // emptied and its items deleted below.
        CPtrArray* work = items ? items : &ownItems;
        if (collector)
            collector(work, chosen, context, subfolders, wildcard);
        {
            // The inner block destroys the processor before the local items are deleted, so it
            // never outlives the list it works on.
            CBatchProcessor processor;
            // The temporary copy hands the processor a reference of its own, while m_bag keeps the
            // first one for the failure text and for EndRun.
            processor.SetParamBag(ComPtr<CParamBag>(m_bag).Detach());
            HANDLE start = processor.CreateStartEvent();
            CRunProgressDlg progress(m_parent, start, &processor);
            // Only a return of 0 leads to the progress dialog. Otherwise the results are read and
            // shown straight away.
            if (processor.Start(work, scenario) == 0) {
                if (progress.DoModal() == IDCANCEL)
                    processor.Stop();
                // Needed after a cancel as well as after a normal end: Stop only asks, and the
                // results are read below once the worker is done.
                processor.Wait();
            }
            BatchRunReport report;
            processor.GetResults(
                &report.processed, &report.errors, &report.logFileName, &report.result);
            processor.SetParamBag(nullptr);
            SetLastBatchRunReport(report);
            // The processor's own note has precedence. DescribeFailedRun is asked only when there
            // is none and errors were counted; a note still empty lets the result dialog choose
            // its line.
            CString note = processor.GetRunNote();
            if (note.IsEmpty() && report.errors > 0)
                note = DescribeFailedRun(report, m_bag.Get());
            CBatchResultDlg done(
                m_parent, report.processed, report.errors, note, report.logFileName, report.result);
            done.DoModal();
            // Comes after the result dialog has closed, while the processor still exists.
            processor.OpenWindowsAfterRun();
        }
        if (!items)
            DeleteBatchItems(&ownItems);
        // A scenario the editor did not store gets no entry of its own in the store.
        if (!ownScenario || IsScenarioProfileStored(scenario->GetName(), scenario->GetProfile()))
            SaveLastUsedProfile(scenario, scenario->GetProfile());
    }
    // Reached after Finish and after a cancel. The order matters: EndRun needs the bag, the pages
    // hold bare pointers to steps and bag and so go before the scenario, and the bag is released
    // last.
    scenario->EndRun(m_bag.Get());
    DeletePages();
    if (ownScenario)
        delete scenario;
    m_scenario = nullptr;
    m_bag = nullptr;
    return result;
}

LRESULT CBatchWizardSheet::OnSaveScenario()
{
    if (m_scenario)
        SaveScenario(m_scenario->GetName(), m_scenario->GetProfile(), m_scenario, nullptr);
    return 0;
}

// Loads another profile into the scenario of the open wizard, then prepares the steps again so
// that they match the bag with their new settings. The page that relayed the request refills its
// own dialog afterwards.
LRESULT CBatchWizardSheet::OnLoadProfile(LPCTSTR profile)
{
    if (!m_scenario)
        return 0;
    m_scenario->SetProfile(profile);
    LoadProfile(m_scenario);
    m_scenario->Prepare(m_bag.Get());
    return 0;
}

LRESULT CBatchWizardSheet::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == GetSaveBatchScenarioMessage())
        return OnSaveScenario();
    if (message == GetLoadBatchScenarioMessage())
        return OnLoadProfile(reinterpret_cast<LPCTSTR>(lParam));
    if (message == GetWizardRepaintMessage()) {
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        return 0;
    }
    return CBaseSheet::WindowProc(message, wParam, lParam);
}

// ---- CBatchResultDlg
// --------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CBatchResultDlg, CDialog)
ON_BN_CLICKED(IDC_RESULT_VIEW_LOG, OnViewLog)
END_MESSAGE_MAP()

CBatchResultDlg::CBatchResultDlg(
    CWnd* parent, DWORD processed, DWORD errors, LPCTSTR message, LPCTSTR logFileName, int result)
    : m_processed(processed)
    , m_errors(errors)
    , m_message(message)
    , m_logFileName(logFileName)
    , m_result(result)
{
    InitModalIndirect(FindBatchDialog(IDD_BATCH_RESULT), parent);
}

BOOL CBatchResultDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CString count;
    count.Format("%lu", static_cast<unsigned long>(m_processed));
    ::SetDlgItemText(m_hWnd, IDC_RESULT_PROCESSED, count);
    count.Format("%lu", static_cast<unsigned long>(m_errors));
    ::SetDlgItemText(m_hWnd, IDC_RESULT_ERRORS, count);
    ::SetDlgItemText(m_hWnd, IDC_RESULT_LOG, m_logFileName);
    // A given message wins over the result code. Without one, 4 files and no errors read as
    // completed, and no files and no errors as nothing processed.
    CString line = m_message;
    if (line.IsEmpty()) {
        // A run that went through its files ends with its last file's outcome: it completed.
        if (m_result == kBatchFatal)
            line = batch_text::kFatalError;
        else if (m_result == kBatchStopped)
            line = batch_text::kStoppedByUser;
        else
            line = m_errors   ? batch_text::kCompletedWithErrors
                : m_processed ? batch_text::kCompleted
                              : batch_text::kNothingProcessed;
    }
    ::SetDlgItemText(m_hWnd, IDC_RESULT_MESSAGE, line);
    // Without logging to a file there is no log to offer. The controls are disabled as well as
    // hidden, since a hidden button could still be reached by its shortcut key.
    if (!ReadSettingDword("General", "LogToFile", 0))
        for (int id : { IDC_RESULT_VIEW_LOG, IDC_RESULT_LOG_LABEL, IDC_RESULT_LOG }) {
            HWND control = ::GetDlgItem(m_hWnd, id);
            ::EnableWindow(control, FALSE);
            ::ShowWindow(control, SW_HIDE);
        }
    return TRUE;
}

void CBatchResultDlg::OnViewLog()
{
    // The desktop's viewer for text files, as a person opens the log from a file manager.
    const INT_PTR opened = reinterpret_cast<INT_PTR>(
        ShellExecute(m_hWnd, "open", m_logFileName, nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecute reports success with a value above 32. Below that, a missing file or path gets
    // its own text, and any other failure is told as having no viewer for the log.
    if (opened > 32)
        return;
    const BOOL missing = opened == SE_ERR_FNF || opened == SE_ERR_PNF;
    AppMessageBox(m_hWnd,
        CString(missing ? batch_text::kLogMissing : batch_text::kNoLogViewer) + m_logFileName,
        MB_ICONEXCLAMATION);
}
