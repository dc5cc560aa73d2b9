// explorer/file_operation_dialogs.cpp
//
// The progress dialog of a file operation and the operation's user interface. The worker
// reaches the dialog only by posted messages and values under the dialog's lock: it never
// waits for the window's thread, which waits for the worker when the dialog ends.
#include "explorer/file_operation_dialogs.h"

#include "core/registered_messages.h"
#include "core/string_resources.h"
#include "explorer/file_conflict_dialog.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/search_dialog_table.h"

namespace {

// Shows the progress of a running file operation and puts its questions and messages to the user.
// CFileOperationDialogs stands between the operation and the dialog: it keeps the latest values
// and the ended flag, and passes both on while a dialog is registered in m_pProgress.
// CFileProgressDlg stores the values and posts itself a message, so drawing and closing happen on
// the thread that runs the dialog. Locks are taken in one order, first the one in
// CFileOperationDialogs, then the one in the dialog.
constexpr WPARAM kEndProgress = 1000; // CORVA_MSG_INTERNAL: the worker has ended
constexpr UINT kRefreshProgress = WM_APP + 0x31; // new values wait

CString FormatCount(const char* pattern, ULONGLONG a, ULONGLONG b)
{
    CString first, second;
    first.Format("%llu", static_cast<unsigned long long>(a));
    second.Format("%llu", static_cast<unsigned long long>(b));
    // The inserts point into first and second, which must live until the text is built. With 3 and
    // 10, "%1 of %2 files" gives "3 of 10 files".
    const char* inserts[] = { first, second };
    return FormatMessageText(pattern, inserts, 2);
}

} // namespace

CFileProgressDlg::CFileProgressDlg(CFileOperation& operation, BOOL copy, CWnd* parent)
    : CDialog(IDD_FILE_PROGRESS, parent)
    , m_operation(operation)
    , m_copy(copy)
{
}

INT_PTR CFileProgressDlg::DoModal()
{
    // The template has to be set before the base DoModal, which creates the window from it.
    InitModalIndirect(FindSearchDialog(IDD_FILE_PROGRESS), m_pParentWnd);
    return CDialog::DoModal();
}

BOOL CFileProgressDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(m_copy ? "Copy files" : "Moving files");
    ::SendDlgItemMessage(m_hWnd, IDC_PROGRESS_BYTE_BAR, PBM_SETRANGE32, 0, 100);
    // The window is published before m_ended is read, while End sets m_ended before it reads
    // m_window. Whichever thread comes second sees the other's store, so the end is not lost
    // between the two.
    m_window = m_hWnd;
    UpdateDisplay();
    // The worker may have ended while the window was being made.
    if (m_ended)
        EndDialog(IDCANCEL);
    return TRUE;
}

void CFileProgressDlg::SetValues(const FileProgressValues& values)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_values = values;
    }
    // Without a window the values just wait in m_values; OnInitDialog draws them.
    if (HWND window = m_window.load())
        ::PostMessage(window, kRefreshProgress, 0, 0);
}

void CFileProgressDlg::End()
{
    m_ended = true;
    if (HWND window = m_window.load())
        ::PostMessage(window, CORVA_MSG_INTERNAL, kEndProgress, 0);
}

void CFileProgressDlg::UpdateDisplay()
{
    FileProgressValues v;
    {
        // The values are copied out so that the lock is not held during the window calls below.
        std::lock_guard<std::mutex> guard(m_lock);
        v = m_values;
    }
    // onePercent is 0 until set, hence the guard against dividing by it. With bytesDone 500 and
    // onePercent 10 the bar stands at 50.
    const int percent = v.onePercent ? static_cast<int>(v.bytesDone / v.onePercent) : 0;
    SetDlgItemText(IDC_PROGRESS_SOURCE, v.source);
    SetDlgItemText(IDC_PROGRESS_TARGET, v.target);
    SetDlgItemText(IDC_PROGRESS_FILES, FormatCount("%1 of %2 files", v.fileNumber, v.fileCount));
    SetDlgItemText(
        IDC_PROGRESS_BYTES, FormatCount("%1 bytes of %2 bytes", v.bytesDone, v.totalBytes));
    ::SendDlgItemMessage(m_hWnd, IDC_PROGRESS_FILE_BAR, PBM_SETRANGE32, 1, v.fileCount + 1);
    ::SendDlgItemMessage(m_hWnd, IDC_PROGRESS_FILE_BAR, PBM_SETPOS, v.fileNumber, 0);
    ::SendDlgItemMessage(m_hWnd, IDC_PROGRESS_BYTE_BAR, PBM_SETPOS, percent, 0);
}

void CFileProgressDlg::OnCancel()
{
    m_operation.Cancel();
    // From here on SetValues and End post nothing more, and Owner falls back to the window its
    // caller passed.
    m_window = nullptr;
    CDialog::OnCancel();
}

LRESULT CFileProgressDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kRefreshProgress) {
        UpdateDisplay();
        return 0;
    }
    // An id of 0 would equal WM_NULL, so the second test keeps such messages from being taken for
    // the end.
    if (message == CORVA_MSG_INTERNAL && CORVA_MSG_INTERNAL != 0) {
        if (wParam == kEndProgress) {
            m_window = nullptr;
            EndDialog(IDCANCEL);
        }
        return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

// ---- the operation's user interface ------------------------------------------------------------

void CFileOperationDialogs::RunProgressDialog(CFileOperation& operation)
{
    CFileProgressDlg dialog(operation, m_copy, nullptr);
    {
        // The check of m_ended and the registration share one lock with EndProgressDialog: the
        // worker's end either prevents the dialog or finds it registered.
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_ended)
            return;
        m_pProgress = &dialog;
        dialog.SetValues(m_last);
    }
    dialog.DoModal();
    // Unregistering under the lock keeps the worker from calling into the dialog once it is
    // destroyed; the guard, declared later, is released before that.
    std::lock_guard<std::mutex> guard(m_lock);
    m_pProgress = nullptr;
}

void CFileOperationDialogs::EndProgressDialog()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_ended = true;
    if (m_pProgress)
        m_pProgress->End();
}

void CFileOperationDialogs::UpdateProgress(const FileProgressValues& values)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Kept even without a dialog, so that one opened later starts with current values.
    m_last = values;
    if (m_pProgress)
        m_pProgress->SetValues(values);
}

HWND CFileOperationDialogs::Owner(HWND owner) const
{
    std::lock_guard<std::mutex> guard(const_cast<std::mutex&>(m_lock));
    HWND progress = m_pProgress ? m_pProgress->GetWindowHandle() : nullptr;
    return progress ? progress : owner;
}

INT_PTR CFileOperationDialogs::RunConflictDialog(
    HWND owner, BOOL move, LPCTSTR source, LPCTSTR target, FileConflictAnswer& answer)
{
    CFileConflictDlg dialog(CWnd::FromHandle(Owner(owner)));
    dialog.m_move = move;
    dialog.m_source = source;
    dialog.m_target = target;
    // The two read-only choices travel both ways: they preset the dialog and are copied back,
    // along with the other fields, whatever the result.
    dialog.m_overwriteAllReadOnly = answer.overwriteAllReadOnly;
    dialog.m_skipAllReadOnly = answer.skipAllReadOnly;
    const INT_PTR result = dialog.DoModal();
    answer.answer = dialog.m_answer;
    answer.all = dialog.m_all;
    answer.newPath = dialog.m_newPath;
    answer.overwriteAllReadOnly = dialog.m_overwriteAllReadOnly;
    answer.skipAllReadOnly = dialog.m_skipAllReadOnly;
    return result;
}

ReadOnlyAnswer CFileOperationDialogs::RunReadOnlyConfirm(HWND owner, LPCTSTR target)
{
    CReadOnlyConfirmDlg dialog(target, CWnd::FromHandle(Owner(owner)));
    if (dialog.DoModal() == IDCANCEL)
        return ReadOnlyAnswer::Cancel;
    return dialog.m_answer;
}

int CFileOperationDialogs::ShowMessage(HWND owner, LPCTSTR text, UINT flags)
{
    return AppMessageBox(Owner(owner), text, flags);
}
