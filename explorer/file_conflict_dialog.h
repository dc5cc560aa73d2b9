// explorer/file_conflict_dialog.h
//
// The dialogs a file copy or move shows when its target exists and the user is to decide:
// "File already exists" (the two files side by side with their pictures, sizes, times and
// picture properties, which one is newer or whether they are the same, and overwrite, skip or
// rename, once or for every later collision, or delete either file on the spot) and "Confirm"
// for a read-only target. Both run on the file operation's worker thread.
#pragma once

#include "explorer/file_operation.h"
#include "explorer/picture_preview.h"
#include "platform/afx/dialog.h"

class CFileConflictDlg : public CDialog {
public:
    explicit CFileConflictDlg(CWnd* parent);
    INT_PTR DoModal() override;

    // In: what the operation does and with which files, and the read-only choices so far.
    BOOL m_move = FALSE;
    CString m_source;
    CString m_target;
    CString m_template; // the rename template; the process-wide one at construction
    // Out: the answer (kCollisionOverwrite, kCollisionSkip or kCollisionRename), whether later
    // collisions are settled the same way, the new path of a rename.
    DWORD m_answer = kCollisionSkip;
    BOOL m_all = FALSE;
    CString m_newPath;
    BOOL m_identical = FALSE;
    BOOL m_overwriteAllReadOnly = FALSE;
    BOOL m_skipAllReadOnly = FALSE;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void LoadPreviews();
    void ShowFileTexts(BOOL source);
    void CompareTheFiles();
    // Overwrite (once or all): a read-only target is confirmed first.
    void Overwrite(BOOL all);
    void DeleteFile(BOOL source);

    CPicturePreview m_previews[2]; // source, target
    BOOL m_fit = TRUE;
    BOOL m_sourceGone = FALSE;
    BOOL m_targetGone = FALSE;
};

// "Confirm": a read-only file is to be overwritten.
class CReadOnlyConfirmDlg : public CDialog {
public:
    CReadOnlyConfirmDlg(LPCTSTR path, CWnd* parent);
    INT_PTR DoModal() override;

    CString m_path;
    ReadOnlyAnswer m_answer = ReadOnlyAnswer::Overwrite;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    CPicturePreview m_preview;
};

// Sets the attributes without read-only; a failure is shown (a write-protected disk with Retry
// and Cancel, Retry trying again); FALSE when the attribute stays.
BOOL ClearReadOnlyAttribute(HWND owner, LPCTSTR path, DWORD attributes);
