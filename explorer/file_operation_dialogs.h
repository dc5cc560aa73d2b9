// explorer/file_operation_dialogs.h
//
// The windows of a file copy or move: CFileProgressDlg, the progress dialog the operation
// shows when its work takes a while or needs the user, and CFileOperationDialogs, the
// operation's user interface that runs it and the conflict and read-only dialogs (on the
// worker's thread, owned by the progress dialog while that window exists).
#pragma once

#include "explorer/file_operation.h"
#include "platform/afx/dialog.h"

#include <atomic>
#include <mutex>

class CFileProgressDlg : public CDialog {
public:
    CFileProgressDlg(CFileOperation& operation, BOOL copy, CWnd* parent);
    INT_PTR DoModal() override;
    // Any thread: the values to show next; the display follows on the dialog's own thread.
    void SetValues(const FileProgressValues& values);
    // Any thread: ends the dialog (also one whose window is still being made).
    void End();
    HWND GetWindowHandle() const { return m_window.load(); }

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void UpdateDisplay();

    CFileOperation& m_operation;
    BOOL m_copy;
    std::mutex m_lock; // the values
    FileProgressValues m_values;
    std::atomic<HWND> m_window { nullptr };
    std::atomic<bool> m_ended { false };
};

class CFileOperationDialogs : public IFileOperationUI {
public:
    void RunProgressDialog(CFileOperation& operation) override;
    void EndProgressDialog() override;
    void UpdateProgress(const FileProgressValues& values) override;
    INT_PTR RunConflictDialog(
        HWND owner, BOOL move, LPCTSTR source, LPCTSTR target, FileConflictAnswer& answer) override;
    ReadOnlyAnswer RunReadOnlyConfirm(HWND owner, LPCTSTR target) override;
    int ShowMessage(HWND owner, LPCTSTR text, UINT flags) override;

    // The operation is a copy (the progress dialog's title says so).
    void SetCopy(BOOL copy) { m_copy = copy; }

private:
    HWND Owner(HWND owner) const;

    BOOL m_copy = TRUE;
    std::mutex m_lock; // m_pProgress
    CFileProgressDlg* m_pProgress = nullptr; // while the dialog runs
    FileProgressValues m_last; // the values before the dialog was made
    std::atomic<bool> m_ended { false };
};
