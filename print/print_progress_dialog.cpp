// print/print_progress_dialog.cpp
//
// The printing progress dialog.
//
//   created --first erase--> started (work posted) --work--> preparing --> printing --> ended 1
//                  Cancel confirmed at any point before "ended" --> ended 2 at the next callback
//
// The work is posted at the first erase so that it begins only when the dialog is on screen;
// a cancel confirmed before that still lets the work run up to its first callback, which
// stops it.
#include "print/print_progress_dialog.h"

#include "core/dialogs/dialog_functions.h"
#include "platform/win32/comctl/comctl.h"
#include "resources/corvan/print_dialogs.h"

namespace {

constexpr int kBarRange = 10000;

UINT ProgressMessage()
{
    static const UINT s_message = ::RegisterWindowMessage("WM_CORVA_PRINTPROGRESS");
    return s_message;
}

} // namespace

CPrintProgressDlg::CPrintProgressDlg(IPrintJob* job)
    : m_job(job)
{
    m_pParentWnd = job ? CWnd::FromHandle(job->GetParentWindow()) : nullptr;
}

INT_PTR CPrintProgressDlg::DoModal()
{
    InitModalIndirect(FindPrintDialog(IDD_PRINT_PROGRESS), m_pParentWnd);
    return CDialog::DoModal();
}

BOOL CPrintProgressDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    ::SendDlgItemMessage(m_hWnd, IDC_PRN_PROGRESS_BAR, PBM_SETRANGE32, 0, kBarRange);
    return TRUE;
}

LRESULT CPrintProgressDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ERASEBKGND && !m_started) {
        m_started = TRUE;
        ::PostMessage(m_hWnd, ProgressMessage(), 1, 0);
    } else if (message == ProgressMessage() && message != 0) {
        if (wParam != 1)
            return 0;
        Work();
        return 1;
    } else if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_SCREENSAVE && m_started) {
        return 1; // no screen saver while printing
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

void CPrintProgressDlg::Work()
{
    m_job->ClearPages();
    m_job->BuildPages(Prepare, this);
    if (!m_cancel)
        m_job->Print(Abort, this, Progress, this);
    m_done = TRUE;
    EndDialog(m_cancel ? IDCANCEL : IDOK);
}

BOOL CPrintProgressDlg::Prepare(void* data, int total, const RECT*)
{
    auto* self = static_cast<CPrintProgressDlg*>(data);
    if (!PumpDialogMessages(self->m_hWnd, &self->m_cancel))
        return FALSE;
    PrintPageList* pages = self->m_job->GetPages();
    const int n = std::max(1, pages ? pages->GetCount() : 0);
    CString text;
    if (total != -1 && n <= total)
        text.Format("Preparing page %d/%d...", n, total);
    else
        text.Format("Preparing page %d...", n);
    ::SetDlgItemText(self->m_hWnd, IDC_PRN_PROGRESS_TEXT, text);
    return TRUE;
}

BOOL CPrintProgressDlg::Abort(IPrintEngine*, void* data, int)
{
    auto* self = static_cast<CPrintProgressDlg*>(data);
    return PumpDialogMessages(self->m_hWnd, &self->m_cancel);
}

BOOL CPrintProgressDlg::Progress(IPrintEngine*, void* data, int page, int pages)
{
    auto* self = static_cast<CPrintProgressDlg*>(data);
    if (!PumpDialogMessages(self->m_hWnd, &self->m_cancel))
        return FALSE;
    CString text;
    text.Format("Printing page %d/%d...", page + 1, pages);
    ::SetDlgItemText(self->m_hWnd, IDC_PRN_PROGRESS_TEXT, text);
    ::SendDlgItemMessage(self->m_hWnd, IDC_PRN_PROGRESS_BAR, PBM_SETPOS,
        static_cast<WPARAM>(MulDiv(page, kBarRange, pages)), 0);
    return TRUE;
}

void CPrintProgressDlg::OnCancel()
{
    if (m_done)
        return;
    if (::MessageBox(
            m_hWnd, "Cancel printing?", "Glimmora", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2)
        == IDYES)
        m_cancel = TRUE;
}

void RunPrintProgress(HWND, IPrintJob* job)
{
    if (!job)
        return;
    CPrintProgressDlg dialog(job);
    dialog.DoModal();
}
