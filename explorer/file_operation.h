// explorer/file_operation.h
//
// CFileOperation: the program's own copies, moves and renames of files. The files are copied
// one by one on a worker thread, in chunks, with name collisions settled by the process-wide
// setting (overwrite, skip, rename by the template, or ask). A move is a copy followed by the
// deletion of the source, except a rename within one folder, which is one MoveFile.
//
// What a failing step leaves: a copy is written beside its target and renamed over it only
// when complete, so a failed or cancelled copy leaves the former target (if any) and the
// source as they were; a source is deleted only after its copy is in place. Run returns 2
// whenever a file did not arrive (cancelled, refused, failed) so that callers do not hand on
// the data of files that never came.
//
// The dialogs (progress, conflict, read-only confirmation) belong to the windows; the
// operation reaches them through IFileOperationUI. Without one, questions are answered as
// an unanswered dialog would be (Cancel) and errors go to AppMessageBox.
#pragma once

#include "core/file_operations.h"
#include "platform/afx/collections.h"
#include "platform/afx/cstring.h"
#include "platform/win32/kernel/kernel.h"

#include <atomic>
#include <mutex>

inline constexpr const char* kDefaultRenameTemplate = "Copy< (?)> of *";

// Operations: the core's codes kFileOpCopy, kFileOpMove and kFileOpRename (any value other
// than copy moves the files).

// Collision modes.
inline constexpr DWORD kCollisionOverwrite = 0;
inline constexpr DWORD kCollisionSkip = 1;
inline constexpr DWORD kCollisionRename = 2;
inline constexpr DWORD kCollisionAsk = 3;

// The answer of the file conflict dialog.
struct FileConflictAnswer {
    DWORD answer = kCollisionSkip; // overwrite, skip or rename
    BOOL all = FALSE; // settle later collisions the same way
    CString newPath; // rename without "all": the name the user gave
    BOOL overwriteAllReadOnly = FALSE;
    BOOL skipAllReadOnly = FALSE;
};

// Answers of the read-only confirmation.
enum class ReadOnlyAnswer { Cancel, Overwrite, All, Skip, SkipAll };

// The progress values of the progress dialog, shared between the worker and the window.
struct FileProgressValues {
    CString source;
    CString target;
    DWORD fileCount = 0;
    DWORD fileNumber = 0;
    ULONGLONG totalBytes = 0;
    ULONGLONG bytesDone = 0;
    ULONGLONG onePercent = 0;
};

class CFileOperation;

class IFileOperationUI {
public:
    // Modal progress dialog: runs until EndProgressDialog or the user's Cancel.
    virtual void RunProgressDialog(CFileOperation& operation) = 0;
    // From the worker when it ends; the dialog must close even if its window is still being
    // made.
    virtual void EndProgressDialog() = 0;
    // From the worker after every change of the progress values.
    virtual void UpdateProgress(const FileProgressValues& values) = 0;
    // IDOK with the answer, anything else ends the operation.
    virtual INT_PTR RunConflictDialog(
        HWND owner, BOOL move, LPCTSTR source, LPCTSTR target, FileConflictAnswer& answer)
        = 0;
    virtual ReadOnlyAnswer RunReadOnlyConfirm(HWND owner, LPCTSTR target) = 0;
    // A message box; returns the button pressed.
    virtual int ShowMessage(HWND owner, LPCTSTR text, UINT flags) = 0;

protected:
    ~IFileOperationUI() = default;
};

class CFileOperation {
public:
    CFileOperation(HWND owner, UINT operation, const CStringArray& files, LPCTSTR destination,
        CMapStringToString* renameMap, DWORD flags, IFileOperationUI* ui = nullptr);
    ~CFileOperation();
    CFileOperation(const CFileOperation&) = delete;
    CFileOperation& operator=(const CFileOperation&) = delete;

    // 1 when every file arrived (or there was nothing to do), 2 when the operation was refused
    // or a file was skipped on an error, refused by the user's Cancel or failed.
    int Run();
    // The progress dialog's Cancel: the worker stops after the chunk it is copying.
    void Cancel();
    FileProgressValues GetProgress() const;

private:
    static DWORD WorkerThread(LPVOID self);
    DWORD Worker();
    int RenameInPlace();
    // TRUE when the file is to be skipped.
    BOOL AskOnCollision(HWND owner, LPCTSTR source, CString& target, DWORD& mode, BOOL& overwrite,
        BOOL& end, BOOL& overwriteAllReadOnly, BOOL& skipAllReadOnly);
    BOOL ClearReadOnly(LPCTSTR path, DWORD attributes);
    // Copies source to target through a file beside it; 1 done, 0 failed, -1 cancelled.
    int CopyOneFile(HANDLE source, LPCTSTR target, DWORD index, DWORD attributes);
    int ReportError(DWORD error, LPCTSTR path);
    void SetNames(LPCTSTR source, LPCTSTR target);
    void SetTotals(DWORD fileCount, ULONGLONG totalBytes);
    void SetProgress(DWORD fileNumber, ULONGLONG bytesDone);
    void RecordRename(LPCTSTR source, LPCTSTR target);
    HWND DialogOwner() const { return m_owner; }

    HWND m_owner;
    UINT m_operation;
    CStringArray m_files;
    CString m_destination;
    CMapStringToString* m_pRenameMap;
    DWORD m_flags;
    IFileOperationUI* m_pUI;
    HANDLE m_thread = nullptr;
    HANDLE m_cancelEvent = nullptr;
    HANDLE m_needsUserEvent = nullptr;
    std::atomic<int> m_running { 1 };
    std::atomic<int> m_result { 1 };
    mutable std::mutex m_progressLock;
    FileProgressValues m_progress;
};

// The name for copy index n (0 = the first copy) of a file by the template: '*' the title,
// '?' the number n + 1, "<...>" left out for the first copy, '"', '/', ':', '\' and '|'
// dropped; the extension follows.
CString BuildNameFromTemplate(LPCTSTR templ, LPCTSTR fileName, int copyIndex);
// 1 when the first four names from "MyImage.jpg" all differ (each is appended to examples
// with CR LF), else 0.
int ValidateNameTemplate(LPCTSTR templ, CString& examples);
// The first free name by the process-wide template in the path's folder; FALSE (path
// unchanged) when the template gives none within a bounded number of tries.
BOOL FindFreeTemplateName(CString& path);

// Deletions go to the shell: the files are moved to the trash. TRUE when all went.
BOOL MoveFilesToTrash(HWND owner, const CStringArray& files);
