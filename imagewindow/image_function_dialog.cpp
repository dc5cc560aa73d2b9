// imagewindow/image_function_dialog.cpp
//
// The image function host: layout around the embedded parameter dialog, the computation on a
// worker thread with its run numbers, OK's wait or progress dialog and the hand-over of the
// result, Cancel's undoing; the preview panel and its boxes.
#include "imagewindow/image_function_dialog.h"

#include "core/dialogs/dialog_functions.h"
#include "core/picture_frame.h"
#include "core/registered_messages.h"
#include "core/settings.h"
#include "core/string_resources.h"
#include "imagefile/bitmap_helpers.h"
#include "imagewindow/parameter_dialog.h"
#include "platform/afx/frame_wnd.h"
#include "platform/imaging/kit_paint.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/image_function_dialogs.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace {

// Computes an image function on a copy of a picture while its parameters are edited, and exchanges
// the result with the source on OK. The UI thread starts, stops and finishes runs; the worker
// reports to whichever window is the progress target, which is this dialog, the progress dialog or
// none. Percent and target are shared under m_lock, while the bitmap, the working copy and the
// outcome change hands by starting the thread and waiting for its end. Run numbers tell a current
// end message from a late one, and DoModal settles the outcome once the dialog has closed.
constexpr ULONGLONG kWaitWithoutProgress = 25000000; // 2.5 s in 100 ns units
constexpr ULONGLONG kFirstReportGrace = 5000000; // 0.5 s
constexpr DWORD kEstimateAgainMs = 50;

// Counts over all dialogs of the process, while m_runNumber counts within one.
std::atomic<LONG> g_startedRuns { 0 };

// FILETIME holds 100 ns steps in two 32-bit halves; joined, two readings can be subtracted. One
// second is 10000000.
ULONGLONG Now()
{
    FILETIME now {};
    GetSystemTimeAsFileTime(&now);
    return (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

// ---- the progress dialog --------------------------------------------------------------------

class CFunctionProgressDlg : public CDialog {
public:
    // Shows a run that is still going after OK has closed the parameter dialog. It ends with IDOK
    // when the run completes and with IDCANCEL when it was cancelled. The host is only borrowed
    // and must outlive it.
    CFunctionProgressDlg(CImageFunctionDlg* host, CWnd* parent)
        : m_host(host)
    {
        InitModalIndirect(FindImageFunctionDialog(IDD_FUNCTION_PROGRESS), parent);
    }
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        ::SetFocus(::GetDlgItem(m_hWnd, IDCANCEL));
        ::SendDlgItemMessage(m_hWnd, IDC_FUNCTION_PROGRESS_BAR, PBM_SETRANGE32, 0, 100);
        // Becomes the target only when the window and its bar are ready to receive reports.
        m_host->SetProgressTarget(m_hWnd);
        // A run that ended while no target was set sent no message, so its end is looked up here.
        // Should a message for the same run still arrive, FinishComputation refuses it because the
        // worker is already gone.
        if (m_host->WorkerEnded())
            FinishProgress(m_host->GetRunNumber());
        // FALSE keeps the focus on Cancel, where it was set above.
        return FALSE;
    }
    void OnCancel() override
    {
        // The question box runs its own message loop, so the run can end while it is open.
        // WindowProc then only notes the run, since closing this dialog would pull the window from
        // under the question. After No the noted end is carried out below; after Yes it no longer
        // matters.
        m_promptShowing = true;
        m_finishPending = false;
        const int answer = AppMessageBox(m_hWnd, "Do you really want to cancel the operation?",
            MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
        m_promptShowing = false;
        if (answer == IDYES) {
            m_host->StopComputation();
            EndDialog(IDCANCEL);
            return;
        }
        if (m_finishPending)
            FinishProgress(m_pendingRun);
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_CORVA_IMGFUNCDLG)
            return CDialog::WindowProc(message, wParam, lParam);
        if (wParam == kFunctionDialogRunEnded) {
            if (m_promptShowing) {
                m_finishPending = true;
                m_pendingRun = static_cast<LONG>(lParam);
            } else {
                FinishProgress(static_cast<LONG>(lParam));
            }
            return 1;
        }
        if (wParam == kFunctionDialogProgress) {
            // The high word 0xFFFF marks a report from a cancelled run, and the bar then stays
            // where it is. MAKELONG(40, 1) moves it to 40.
            if (HIWORD(lParam) < 0xFFFF)
                ::SendDlgItemMessage(
                    m_hWnd, IDC_FUNCTION_PROGRESS_BAR, PBM_SETPOS, LOWORD(lParam), 0);
            return 1;
        }
        return 0;
    }

private:
    void FinishProgress(LONG run)
    {
        // An end that belongs to another run returns FALSE and leaves the dialog open.
        if (m_host->FinishComputation(run))
            EndDialog(m_host->WasCancelled() ? IDCANCEL : IDOK);
    }

    CImageFunctionDlg* m_host;
    bool m_promptShowing = false;
    bool m_finishPending = false;
    LONG m_pendingRun = 0;
};

// ---- preview boxes ------------------------------------------------------------------------------

constexpr char kPreviewBoxClass[] = "CORVA_WCN_EDITORPREVIEWBOX";

// Lives in the window's user data: CreatePreviewBox attaches it and WM_NCDESTROY deletes it, so
// nobody else may free it.
struct PreviewBox {
    KitBitmapPtr bitmap; // a copy
    BOOL fit = TRUE;
};

// Null until CreatePreviewBox has attached the state. Messages sent during the window's creation
// come before that, hence the tests at each use.
PreviewBox* BoxOf(HWND box)
{
    return reinterpret_cast<PreviewBox*>(::GetWindowLongPtr(box, GWLP_USERDATA));
}

LRESULT CALLBACK PreviewBoxProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCDESTROY:
        // WM_NCDESTROY is the last message a window gets, so nothing needs the state afterwards.
        if (PreviewBox* box = BoxOf(hWnd)) {
            delete box;
            ::SetWindowLongPtr(hWnd, GWLP_USERDATA, 0);
        }
        break;
    case WM_ERASEBKGND:
        return 1; // the paint covers everything
    case WM_PAINT: {
        PAINTSTRUCT ps {};
        HDC dc = ::BeginPaint(hWnd, &ps);
        RECT client {};
        ::GetClientRect(hWnd, &client);
        ::FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
        PreviewBox* box = BoxOf(hWnd);
        if (box && box->bitmap) {
            // Without fit the picture is drawn at its own size from the top left corner, and what
            // reaches beyond the box is cut off. With fit, the rectangle is replaced by one
            // centred in the client area.
            RECT dst { 0, 0, box->bitmap->Width, box->bitmap->Height };
            if (box->fit)
                FitRectToFrame(&dst, &client, box->bitmap->Width, box->bitmap->Height,
                    FIT_HCENTER | FIT_VCENTER);
            KitPaintDC(dc, box->bitmap.Get(), nullptr, nullptr, &dst, &ps.rcPaint, SRCCOPY);
        }
        ::EndPaint(hWnd, &ps);
        return 0;
    }
    default:
        break;
    }
    return ::DefWindowProc(hWnd, message, wParam, lParam);
}

} // namespace

// Returns null without a parent, or if the class or the window can't be made. The parent destroys
// the box as its child, and the id makes it reachable with GetDlgItem.
HWND CreatePreviewBox(HWND parent, const RECT& rect, WORD id)
{
    if (!parent
        || !RegisterWndClass(kPreviewBoxClass, GetSysColorBrush(COLOR_BTNFACE), PreviewBoxProc))
        return nullptr;
    HWND box = ::CreateWindowEx(WS_EX_CLIENTEDGE, kPreviewBoxClass, "", WS_CHILD | WS_VISIBLE,
        rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, parent,
        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
    if (box)
        ::SetWindowLongPtr(box, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new PreviewBox));
    return box;
}

void SetPreviewBoxImage(HWND box, const KitBitmap* bitmap)
{
    PreviewBox* data = BoxOf(box);
    if (!data)
        return;
    // The box keeps its own copy, so it can repaint at any time, even while a new run replaces the
    // host's bitmap.
    data->bitmap = CopyBitmap(bitmap);
    ::InvalidateRect(box, nullptr, FALSE);
}

void SetPreviewBoxFit(HWND box, BOOL fit)
{
    if (PreviewBox* data = BoxOf(box)) {
        data->fit = fit;
        ::InvalidateRect(box, nullptr, FALSE);
    }
}

// The copy belongs to the caller and stays valid after the box is gone.
KitBitmapPtr CopyPreviewBoxImage(HWND box)
{
    PreviewBox* data = BoxOf(box);
    return data ? CopyBitmap(data->bitmap.Get()) : nullptr;
}

// ---- the preview panel --------------------------------------------------------------------------

CPreviewPanel::CPreviewPanel(CImageFunctionDlg* host)
    : m_host(host)
{
}

BOOL CPreviewPanel::CreateIn(CWnd* parent)
{
    return CreateIndirect(FindImageFunctionDialog(IDD_PREVIEW_PANEL), parent);
}

BOOL CPreviewPanel::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The placeholders become preview boxes of their size and id.
    for (WORD id : { IDC_PREVIEW_SOURCE, IDC_PREVIEW_RESULT }) {
        HWND placeholder = ::GetDlgItem(m_hWnd, id);
        // Read before the placeholder is destroyed, which in turn happens before the box is made,
        // so that two controls never share the id.
        const RECT r = ChildRect(m_hWnd, placeholder);
        ::DestroyWindow(placeholder);
        (id == IDC_PREVIEW_SOURCE ? m_sourceBox : m_resultBox) = CreatePreviewBox(m_hWnd, r, id);
    }
    m_fitInBox = ReadSettingDword("Editor", "FitInRect", 1) ? TRUE : FALSE;
    ::CheckDlgButton(m_hWnd, IDC_PREVIEW_AUTO, m_autoPreview ? BST_CHECKED : BST_UNCHECKED);
    ::CheckDlgButton(m_hWnd, IDC_PREVIEW_FIT, m_fitInBox ? BST_CHECKED : BST_UNCHECKED);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_PREVIEW_BUTTON), !m_autoPreview);
    SetPreviewBoxFit(m_sourceBox, m_fitInBox);
    SetPreviewBoxFit(m_resultBox, m_fitInBox);
    SetPreviewBoxImage(m_sourceBox, m_host->GetSourceSide());
    return TRUE;
}

void CPreviewPanel::PostNcDestroy()
{
    CDialog::PostNcDestroy();
    // The panel frees itself with its window, so it must be made with new. The host only forgets
    // its pointer when it closes.
    delete this;
}

LRESULT CPreviewPanel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDC_PREVIEW_BUTTON:
            m_host->SendMessage(WM_CORVA_IMGFUNCDLG, kFunctionDialogPreviewPressed, 0);
            return 0;
        case IDC_PREVIEW_AUTO:
            // With automatic preview each parameter change starts a run, so the button is of use
            // only when it is off.
            m_autoPreview = ::IsDlgButtonChecked(m_hWnd, IDC_PREVIEW_AUTO) == BST_CHECKED;
            ::EnableWindow(::GetDlgItem(m_hWnd, IDC_PREVIEW_BUTTON), !m_autoPreview);
            // The host answers by computing at once if automatic preview went on and it holds no
            // valid result.
            m_host->SendMessage(WM_CORVA_IMGFUNCDLG, kFunctionDialogAutoSwitched, m_autoPreview);
            return 0;
        case IDC_PREVIEW_FIT:
            m_fitInBox = ::IsDlgButtonChecked(m_hWnd, IDC_PREVIEW_FIT) == BST_CHECKED;
            SetPreviewBoxFit(m_sourceBox, m_fitInBox);
            SetPreviewBoxFit(m_resultBox, m_fitInBox);
            WriteSettingDword("Editor", "FitInRect", m_fitInBox ? 1 : 0);
            return 0;
        default:
            break;
        }
    }
    if (message != WM_CORVA_IMGFUNCDLG)
        return CDialog::WindowProc(message, wParam, lParam);
    switch (wParam) {
    case kFunctionDialogProgress: {
        char text[16] = "";
        // MAKELONG(40, 1) shows "40%"; the mark 0xFFFF of a cancelled run empties the text.
        if (HIWORD(lParam) != 0xFFFF)
            snprintf(text, sizeof text, "%ld%%", static_cast<long>(LOWORD(lParam)));
        ::SetDlgItemText(m_hWnd, IDC_PREVIEW_PERCENT, text);
        return 1;
    }
    case kFunctionDialogAskAuto:
        return m_autoPreview ? 1 : 0;
    case kFunctionDialogStarted:
        // The old result goes away as soon as a run starts, so it can't be taken for the result of
        // the new parameters.
        SetPreviewBoxImage(m_resultBox, nullptr);
        ::ShowWindow(::GetDlgItem(m_hWnd, IDC_PREVIEW_PREPARING), SW_SHOWNA);
        return 1;
    case kFunctionDialogResultReady:
    case kFunctionDialogCancelled:
        ::ShowWindow(::GetDlgItem(m_hWnd, IDC_PREVIEW_PREPARING), SW_HIDE);
        ::SetDlgItemText(m_hWnd, IDC_PREVIEW_PERCENT, "");
        // Only a finished run fills the box; a cancelled one leaves it empty, since its bitmap may
        // be half done.
        SetPreviewBoxImage(
            m_resultBox, wParam == kFunctionDialogResultReady ? m_host->GetComputed() : nullptr);
        return 1;
    default:
        return 0;
    }
}

// ---- the host -----------------------------------------------------------------------------------

CImageFunctionDlg::CImageFunctionDlg(HWND owner, IImageFunction* function, ISelectionRegion* region,
    BOOL showPreview, KitBitmap* source, KitBitmapPtr* result, CBatchItem* item, CParamBag* bag)
    : m_owner(owner)
    , m_function(function)
    , m_region(region)
    , m_showPreview(showPreview)
    , m_source(source)
    , m_result(result)
    , m_item(item)
    , m_bag(bag)
{
    // Source, result holder, function and owner are kept as plain pointers and handles, so the
    // caller must keep them alive as long as this object.
    InitializeCriticalSection(&m_lock);
    CWnd* frame = nullptr;
    // An owner handle without a permanent CWnd gives no frame, and the dialog then opens without a
    // parent.
    if (CWnd* ownerWnd = owner ? CWnd::FromHandlePermanent(owner) : nullptr)
        frame = ownerWnd->GetParentFrame();
    InitModalIndirect(FindImageFunctionDialog(IDD_IMAGE_FUNCTION), frame);
}

CImageFunctionDlg::~CImageFunctionDlg()
{
    // Must come first: a running worker still uses the working copy and the lock that are released
    // below.
    StopComputation();
    m_workingCopy = nullptr;
    DeleteCriticalSection(&m_lock);
}

LONG CImageFunctionDlg::GetStartedRunsForTesting()
{
    return g_startedRuns.load();
}

const KitBitmap* CImageFunctionDlg::GetSourceSide() const
{
    // After the exchange in DoModal the untouched picture lies in the result holder, so the
    // "before" side is taken from there.
    return m_resultSwapped ? m_result->Get() : m_source;
}

// The worker copies the target under the lock but sends after leaving it, so a message can still
// reach the former target just after a change.
void CImageFunctionDlg::SetProgressTarget(HWND target)
{
    EnterCriticalSection(&m_lock);
    m_progressTarget = target;
    LeaveCriticalSection(&m_lock);
}

int CImageFunctionDlg::GetPercent()
{
    EnterCriticalSection(&m_lock);
    const int percent = m_percent;
    LeaveCriticalSection(&m_lock);
    return percent;
}

BOOL CImageFunctionDlg::WorkerEnded() const
{
    // No worker counts as ended. The timeout of 0 only looks and doesn't wait.
    return !m_worker || WaitForSingleObject(m_worker, 0) == WAIT_OBJECT_0;
}

BOOL CImageFunctionDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    ::SetWindowText(m_hWnd, m_function->GetName() ? m_function->GetName() : "");
    m_parameterDialog = CreateImageFunctionParamDialog(m_function, m_hWnd, nullptr, m_source);

    // The group box takes the parameter dialog with an equal margin all round; the buttons
    // move down by what the group grew (and without a preview, up to 2 margins below it).
    HWND group = ::GetDlgItem(m_hWnd, IDC_FUNCTION_PARAMETERS);
    const RECT groupRect = ChildRect(m_hWnd, group);
    RECT dialogRect {};
    if (m_parameterDialog)
        ::GetWindowRect(m_parameterDialog, &dialogRect);
    const LONG dialogW = dialogRect.right - dialogRect.left;
    const LONG dialogH = dialogRect.bottom - dialogRect.top;
    // The group keeps its width and the dialog is centred in it: a group 300 wide with a dialog
    // 280 wide gives a margin of 10.
    const LONG margin = (groupRect.right - groupRect.left - dialogW) / 2;
    if (m_parameterDialog)
        ::SetWindowPos(m_parameterDialog, group, groupRect.left + margin,
            groupRect.top + 2 * margin, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    // Two margins above the dialog, for the group's caption, and one below: a dialog 150 high with
    // a margin of 10 makes the group 180 high. If it was 100 before, grow is 80.
    const LONG newGroupH = dialogH + 3 * margin;
    ::SetWindowPos(group, nullptr, 0, 0, groupRect.right - groupRect.left, newGroupH,
        SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    LONG grow = newGroupH - (groupRect.bottom - groupRect.top);
    const RECT okRect = ChildRect(m_hWnd, ::GetDlgItem(m_hWnd, IDOK));
    const LONG groupBottom = groupRect.top + newGroupH;
    LONG panelHeight = 0;
    if (m_showPreview) {
        m_panel = new CPreviewPanel(this);
        if (m_panel->CreateIn(this)) {
            RECT panelRect {};
            ::GetWindowRect(m_panel->m_hWnd, &panelRect);
            // One more margin separates the panel from the buttons.
            panelHeight = panelRect.bottom - panelRect.top + margin;
            ::SetWindowPos(m_panel->m_hWnd, m_parameterDialog, groupRect.left + margin,
                groupBottom + margin, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
        } else {
            // A panel whose window was not made is freed here, and the layout goes on as if no
            // preview had been asked for.
            delete m_panel;
            m_panel = nullptr;
        }
    }
    if (!m_panel)
        grow += groupRect.bottom + 2 * margin - okRect.top;
    grow += panelHeight;
    RECT window {};
    ::GetWindowRect(m_hWnd, &window);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, window.right - window.left,
        window.bottom - window.top + grow, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const WORD buttons[] = { IDOK, IDCANCEL, IDC_FUNCTION_APPLY, IDC_FUNCTION_AUTO_APPLY,
        IDC_FUNCTION_RESET, IDC_FUNCTION_DEFAULT };
    // The buttons move by the same amount as the window grew, so the row keeps its spacing and its
    // distance from the lower edge.
    for (WORD id : buttons) {
        HWND control = ::GetDlgItem(m_hWnd, id);
        const RECT r = ChildRect(m_hWnd, control);
        ::SetWindowPos(control, nullptr, r.left, r.top + grow, 0, 0,
            SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (m_function->GetId() == 1000)
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_FUNCTION_DEFAULT), FALSE);
    SetProgressTarget(m_hWnd);
    // Comes last, because starting a run already sends messages to the panel. Without a panel
    // nothing is computed here.
    if (PanelAutoPreview())
        StartComputation();
    return TRUE;
}

BOOL CImageFunctionDlg::PanelAutoPreview()
{
    return m_panel && m_panel->m_hWnd
        && ::SendMessage(m_panel->m_hWnd, WM_CORVA_IMGFUNCDLG, kFunctionDialogAskAuto, 0) == 1;
}

void CImageFunctionDlg::TellPanel(WPARAM code, LPARAM lParam)
{
    if (m_panel && m_panel->m_hWnd)
        ::SendMessage(m_panel->m_hWnd, WM_CORVA_IMGFUNCDLG, code, lParam);
}

void CImageFunctionDlg::StartComputation()
{
    // The bitmap, the working copy and the run number may only change while no worker uses them.
    StopComputation();
    m_cancelled = false;
    EnterCriticalSection(&m_lock);
    m_percent = 0;
    LeaveCriticalSection(&m_lock);
    // The worker executes a copy, so the dialog can go on changing m_function. Later runs pass in
    // the copy they already have, and only the first one is adopted.
    IImageFunction* copy = m_workingCopy.Get();
    if (FAILED(m_function->CopyTo(&copy)) || !copy)
        return;
    if (!m_workingCopy)
        m_workingCopy = ComPtr<IImageFunction>::Adopt(copy);
    *m_result = CopyBitmap(m_source);
    if (!*m_result)
        return;
    // An auto-reset event: the Progress call that sees the signal also clears it, and m_cancelled
    // remembers the cancel from then on.
    m_cancelEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    // Created suspended, so that the run number, the start time and the panel's state are set
    // before the worker reads or reports anything.
    m_worker = CreateThread(nullptr, 0, Worker, this, CREATE_SUSPENDED, nullptr);
    if (!m_worker) {
        CloseHandle(m_cancelEvent);
        m_cancelEvent = nullptr;
        return;
    }
    ++m_runNumber;
    ++g_startedRuns;
    m_startTime = Now();
    TellPanel(kFunctionDialogStarted);
    SetThreadPriority(m_worker, THREAD_PRIORITY_BELOW_NORMAL);
    ResumeThread(m_worker);
}

// Does nothing without a worker, so it may be called at any time. It blocks until the function
// returns, and a function learns of the cancel only when it calls Progress. The end message of a
// stopped run may still arrive later; FinishComputation drops it.
void CImageFunctionDlg::StopComputation()
{
    if (!m_worker)
        return;
    SetEvent(m_cancelEvent);
    WaitForSingleObject(m_worker, INFINITE);
    CloseHandle(m_worker);
    CloseHandle(m_cancelEvent);
    m_worker = nullptr;
    m_cancelEvent = nullptr;
}

DWORD WINAPI CImageFunctionDlg::Worker(LPVOID parameter)
{
    auto* host = static_cast<CImageFunctionDlg*>(parameter);
    // Can't change during the run, since a new number is given only after this thread has ended.
    const LONG run = host->m_runNumber;
    host->m_lastResult = host->m_workingCopy->Execute(
        host->m_result->Get(), host->m_region, Progress, host, host->m_bag, host->m_item);
    host->m_lastKitResult = host->m_workingCopy->GetLastKitResult();
    EnterCriticalSection(&host->m_lock);
    HWND target = host->m_progressTarget;
    LeaveCriticalSection(&host->m_lock);
    // SendNotifyMessage returns without waiting for the dialog's thread. A plain SendMessage would
    // lock up when that thread waits for this one in StopComputation.
    if (target)
        SendNotifyMessage(target, WM_CORVA_IMGFUNCDLG, kFunctionDialogRunEnded, run);
    return 0;
}

// Runs on the worker thread, called from within Execute. It returns 1 to go on and -1 to stop.
int CImageFunctionDlg::Progress(IImageFunction* function, int percent, void* data)
{
    (void)function;
    auto* host = static_cast<CImageFunctionDlg*>(data);
    EnterCriticalSection(&host->m_lock);
    host->m_percent = percent;
    HWND target = host->m_progressTarget;
    LeaveCriticalSection(&host->m_lock);
    int answer = 1;
    if (WaitForSingleObject(host->m_cancelEvent, 0) == WAIT_OBJECT_0) {
        host->m_cancelled = true;
        answer = -1;
    }
    if (target)
        SendNotifyMessage(target, WM_CORVA_IMGFUNCDLG, kFunctionDialogProgress,
            MAKELONG(percent, answer == 1 ? 1 : 0xFFFF));
    return answer;
}

// Takes over the end of a run on the UI thread. TRUE means that this run was current and is now
// closed; m_resultValid then tells whether its bitmap can be used.
BOOL CImageFunctionDlg::FinishComputation(LONG run)
{
    if (!m_worker || run != m_runNumber)
        return FALSE; // a stopped run's late end
    // The worker sends its message just before it returns, so this wait is short; after it, all
    // that the thread wrote can be read.
    WaitForSingleObject(m_worker, INFINITE);
    CloseHandle(m_worker);
    CloseHandle(m_cancelEvent);
    m_worker = nullptr;
    m_cancelEvent = nullptr;
    m_resultValid = !m_cancelled && SUCCEEDED(m_lastResult);
    if (m_cancelled) {
        TellPanel(kFunctionDialogCancelled);
    } else if (m_previewRequested) {
        m_previewRequested = false;
        TellPanel(kFunctionDialogResultReady);
    } else if (PanelAutoPreview()) {
        TellPanel(kFunctionDialogResultReady);
    }
    return TRUE;
}

void CImageFunctionDlg::ParametersChanged(BOOL reset)
{
    // Cleared even if no new run follows, so that an outdated result is not taken over on OK and a
    // later preview computes again.
    m_resultValid = false;
    StopComputation();
    if (reset) {
        // The function gets its defaults first, and the parameter dialog is then filled from the
        // function.
        m_function->ResetParameters();
        if (m_parameterDialog)
            m_function->ParametersToDialog(m_parameterDialog, m_source);
    }
    if (PanelAutoPreview())
        StartComputation();
}

LRESULT CImageFunctionDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND && LOWORD(wParam) == IDC_FUNCTION_DEFAULT
        && HIWORD(wParam) == BN_CLICKED) {
        ParametersChanged(TRUE);
        return 0;
    }
    if (message != WM_CORVA_IMGFUNCDLG)
        return CDialog::WindowProc(message, wParam, lParam);
    switch (wParam) {
    case kFunctionDialogRunEnded:
        FinishComputation(static_cast<LONG>(lParam));
        return 1;
    case kFunctionDialogProgress:
        return m_panel && m_panel->m_hWnd
            ? ::SendMessage(m_panel->m_hWnd, WM_CORVA_IMGFUNCDLG, wParam, lParam)
            : 0;
    case kFunctionDialogPreviewPressed:
        // If a run is already going it is not started again; the flag makes its end show the
        // result.
        m_previewRequested = true;
        if (!m_worker)
            StartComputation();
        return 1;
    case kFunctionDialogAutoSwitched:
        if (lParam && !m_resultValid)
            StartComputation();
        return 1;
    case kFunctionDialogParametersChanged:
        ParametersChanged(FALSE);
        return 1;
    default:
        return 0;
    }
}

void CImageFunctionDlg::OnOK()
{
    // The parameters are read while the controls still exist. A running computation is not stopped
    // here: it goes on without a target, and DoModal waits for it.
    if (m_parameterDialog)
        m_function->ParametersFromDialog(m_parameterDialog);
    SetProgressTarget(nullptr);
    m_panel = nullptr; // goes with the window
    CDialog::OnOK();
}

void CImageFunctionDlg::OnCancel()
{
    // The worker has to end before the window it reports to is destroyed.
    StopComputation();
    m_panel = nullptr;
    CDialog::OnCancel();
}

// Projects the remaining time from the pace so far. After 1 s at 25 percent it is 10000000 * 75 /
// 25 = 30000000, or 3 s, which is over the limit of 2.5 s; at 40 percent it is 1.5 s and worth
// waiting for.
BOOL CImageFunctionDlg::EndsSoon()
{
    const int reported = GetPercent();
    const ULONGLONG elapsed = Now() - m_startTime;
    // Before its first report a run has told nothing of its pace: it gets a moment to.
    if (reported <= 0 && elapsed < kFirstReportGrace)
        return TRUE;
    // The lower bound of 1 avoids a division by zero. A run still silent after 0.5 s is taken as 1
    // percent done, so 49.5 s are expected and the progress dialog appears.
    const auto percent = static_cast<ULONGLONG>(std::clamp(reported, 1, 100));
    const ULONGLONG remaining = (elapsed * (100 - percent) + percent / 2) / percent;
    return remaining < kWaitWithoutProgress;
}

INT_PTR CImageFunctionDlg::DoModal()
{
    INT_PTR result = CDialog::DoModal();
    // A worker left at this point means that OK was pressed during a run.
    if (result == IDOK && m_worker) {
        // A run whose end was not handled: wait for it while it looks to end soon, else show
        // the progress with Cancel. The estimate is made again as the run reports, so that a
        // run that only looked short at its start is not waited for to its end unseen.
        while (!WorkerEnded() && EndsSoon())
            WaitForSingleObject(m_worker, kEstimateAgainMs);
        if (WorkerEnded()) {
            // The target was cleared in OnOK, so no message reported this end and it has to be
            // taken over by hand.
            FinishComputation(m_runNumber);
        } else {
            CWnd* parent = m_owner ? CWnd::FromHandlePermanent(m_owner) : nullptr;
            CFunctionProgressDlg progress(this, parent ? parent->GetParentFrame() : nullptr);
            if (progress.DoModal() != IDOK)
                result = IDCANCEL;
            // The progress window is gone, so its handle must not stay behind as the target.
            SetProgressTarget(nullptr);
        }
    }
    if (result == IDOK) {
        if (!m_resultValid) {
            // No run, or a failed one: IDOK still stands, and the empty holder shows the caller
            // that the source was not replaced.
            m_result->Reset();
            return IDOK;
        }
        if (!m_resultSwapped) {
            // The records exchange their pixels: the source shows the result, the holder
            // keeps the picture as it was; no pixel is copied.
            std::swap(*m_source, **m_result);
            // Remembered so that a further OK doesn't exchange the two back, and so that a later
            // Cancel knows there is something to undo.
            m_resultSwapped = true;
            if (m_owner)
                ::SendMessage(m_owner, WM_CORVA_IMGFUNCDLG, kFunctionDialogSourceReplaced, 0);
        }
        return IDOK;
    }
    // Also covers a cancel from the progress dialog; if the run was already stopped this does
    // nothing.
    StopComputation();
    // An earlier OK has put the result into the source. The picture kept in the holder goes back,
    // and the owner is told once more because the source's pixels have changed again.
    if (m_resultValid && m_resultSwapped) {
        KitMoveBitmap(m_source, m_result->Get());
        m_result->Reset();
        m_resultValid = m_resultSwapped = false;
        if (m_owner)
            ::SendMessage(m_owner, WM_CORVA_IMGFUNCDLG, kFunctionDialogSourceReplaced, 0);
    } else {
        m_result->Reset();
    }
    return IDCANCEL;
}
