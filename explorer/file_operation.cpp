// explorer/file_operation.cpp
//
// The file operation's run, its worker and the rename templates.
#include "explorer/file_operation.h"

#include "core/file_rename_journal.h"
#include "core/options.h"
#include "core/path_functions.h"
#include "core/string_resources.h"
#include "core/volume_functions.h"
#include "platform/win32/shell/shell.h"
#include "platform/win32/user/user.h"

#include <vector>

namespace {

// Bytes per read. It also sets how often the progress moves and how soon a cancel is noticed, as
// both happen once per block.
constexpr DWORD kChunk = 65535;
// A template that keeps giving names that are taken ends the search here.
constexpr int kMaxTemplateTries = 100000;

BOOL Exists(LPCTSTR path)
{
    // Folders count as well as files. A path whose attributes cannot be read, for whatever reason,
    // counts as free.
    return GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES;
}

BOOL SamePath(const CString& a, const CString& b)
{
    // Paths compare as the file system does: case counts.
    return a == b;
}

// The file beside target that a copy is written to before it takes the target's place.
CString WorkFileFor(LPCTSTR target)
{
    CString folder, name;
    SplitFolderAndFileName(target, folder, name);
    CString work;
    // The process number keeps two running programs from writing to the same work file:
    // "photo.jpg" in process 1234 becomes ".photo.jpg.~copy1234". Staying in the target's folder
    // keeps it on the same volume, so the final step can be a rename.
    work.Format(".%s.~copy%lu", static_cast<LPCTSTR>(name),
        static_cast<unsigned long>(GetCurrentProcessId()));
    return CombinePath(folder, work);
}

// Closes the handle on each way out of a scope, including the continue and break paths in Worker.
// Whoever closes the handle earlier must put INVALID_HANDLE_VALUE back, or it is closed twice. It
// must not be copied, for the same reason.
struct HandleCloser {
    HANDLE h = INVALID_HANDLE_VALUE;
    ~HandleCloser()
    {
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
};

} // namespace

// --- Templates ----------------------------------------------------------------------------------

CString BuildNameFromTemplate(LPCTSTR templ, LPCTSTR fileName, int copyIndex)
{
    // In a template '*' stands for the title, '?' for the copy number, and text between '<' and
    // '>' is left out of the first copy. For MyImage the template "Copy<?>_*" gives the titles
    // Copy_MyImage at index 0 and Copy2_MyImage at index 1. The extension is added at the end
    // whatever the template says.
    const CString title = GetFileName(fileName, TRUE);
    const CString extension = GetFileExtension(fileName);
    CString number;
    // The index counts from 0 and the number shown from 1, so a number in brackets first appears
    // as 2.
    number.Format("%d", copyIndex + 1);
    CString out;
    BOOL leftOut = FALSE;
    for (const char* p = templ ? templ : ""; *p; ++p) {
        const char c = *p;
        if (c == '<') {
            // Brackets do not nest, and one left open drops the rest of the template from the
            // first copy.
            leftOut = copyIndex == 0;
            continue;
        }
        if (c == '>') {
            leftOut = FALSE;
            continue;
        }
        if (leftOut)
            continue;
        // Characters with a meaning in paths are dropped, so the template's own text cannot lead
        // into another folder. The title is inserted as it is.
        if (c == '*')
            out += title;
        else if (c == '?')
            out += number;
        else if (c != '"' && c != '/' && c != ':' && c != '\\' && c != '|')
            out += c;
    }
    return out + extension;
}

// Returns 1 when the template gives a new name each time, 0 when one repeats. The names are
// appended to examples, which is not emptied first and keeps those built before a failure.
int ValidateNameTemplate(LPCTSTR templ, CString& examples)
{
    const char* sample = "MyImage.jpg";
    // Starting from the sample itself rejects a template that leaves the first copy's name
    // unchanged: "*" fails in the first round, while a fixed text without '?' fails in the second.
    // An empty template fails the same way, which is how the callers come to replace it with the
    // default.
    CString previous = sample;
    for (int n = 0; n < 4; ++n) {
        const CString name = BuildNameFromTemplate(templ, sample, n);
        if (name == previous)
            return 0;
        examples += name;
        examples += "\r\n";
        previous = name;
    }
    return 1;
}

// Tries copy index 0, 1, 2 and so on until a name is free in the folder of path. On success path
// is replaced; on FALSE it still holds the caller's value.
BOOL FindFreeTemplateName(CString& path)
{
    CString folder, name;
    SplitFolderAndFileName(path, folder, name);
    const CString templ
        = g_RenameTemplate.IsEmpty() ? CString(kDefaultRenameTemplate) : g_RenameTemplate;
    CString previous;
    for (int n = 0; n < kMaxTemplateTries; ++n) {
        // Built from the original name each time, so the numbers do not pile up from one try to
        // the next.
        const CString candidate = BuildNameFromTemplate(templ, name, n);
        // A template without a number repeats its name: nothing further will be free.
        if (n > 0 && candidate == previous)
            return FALSE;
        previous = candidate;
        const CString full = CombinePath(folder, candidate);
        if (!Exists(full)) {
            path = full;
            return TRUE;
        }
    }
    return FALSE;
}

// --- The operation ------------------------------------------------------------------------------

CFileOperation::CFileOperation(HWND owner, UINT operation, const CStringArray& files,
    LPCTSTR destination, CMapStringToString* renameMap, DWORD flags, IFileOperationUI* ui)
    : m_owner(owner)
    , m_operation(operation)
    , m_destination(destination ? destination : "")
    , m_pRenameMap(renameMap)
    , m_flags(flags)
    , m_pUI(ui)
{
    // The list is copied, so the caller's array may change afterwards. The rename map and the UI
    // are kept as pointers and must outlive the operation.
    m_files.Append(files);
}

CFileOperation::~CFileOperation()
{
    // Closing the thread handle does not stop a thread; that is fine because Run waits for the
    // worker before it returns.
    for (HANDLE* h : { &m_thread, &m_cancelEvent, &m_needsUserEvent }) {
        if (*h)
            CloseHandle(*h);
        *h = nullptr;
    }
}

// Only raises a signal. CopyOneFile looks at it after each block, drops the unfinished work file
// and ends the run. Before Run has created the event this does nothing.
void CFileOperation::Cancel()
{
    if (m_cancelEvent)
        SetEvent(m_cancelEvent);
}

FileProgressValues CFileOperation::GetProgress() const
{
    // The worker changes these values while another thread may read them, so the caller gets a
    // copy made under the lock.
    std::lock_guard<std::mutex> guard(m_progressLock);
    return m_progress;
}

void CFileOperation::SetNames(LPCTSTR source, LPCTSTR target)
{
    std::lock_guard<std::mutex> guard(m_progressLock);
    m_progress.source = source;
    m_progress.target = target;
}

void CFileOperation::SetTotals(DWORD fileCount, ULONGLONG totalBytes)
{
    std::lock_guard<std::mutex> guard(m_progressLock);
    m_progress.fileCount = fileCount;
    m_progress.totalBytes = totalBytes;
    // Rounded down: 250000 bytes give 2500, but a file under 100 bytes gives 0, so code that
    // divides by this has to check first.
    m_progress.onePercent = totalBytes / 100;
}

void CFileOperation::SetProgress(DWORD fileNumber, ULONGLONG bytesDone)
{
    FileProgressValues copy;
    {
        std::lock_guard<std::mutex> guard(m_progressLock);
        m_progress.fileNumber = fileNumber;
        m_progress.bytesDone = bytesDone;
        copy = m_progress;
    }
    // The UI is called after the lock is released, with a copy. The mutex is not recursive, so a
    // UI that calls GetProgress from here would otherwise block for good.
    if (m_pUI)
        m_pUI->UpdateProgress(copy);
}

void CFileOperation::RecordRename(LPCTSTR source, LPCTSTR target)
{
    if (m_pRenameMap)
        m_pRenameMap->SetAt(source, target);
}

// Returns 1 on success and 2 on failure. A rename within one folder is done right here; everything
// else goes to a worker thread, which Run waits for, so the object may be destroyed once this
// returns.
int CFileOperation::Run()
{
    if (m_files.GetSize() == 0)
        return 1;
    BOOL writable = FALSE;
    // For a rename the destination is a full file path, for the other operations a folder.
    const CString destinationFolder
        = m_operation == kFileOpRename ? GetFileFolder(m_destination) : m_destination;
    GetPathProperties(destinationFolder, nullptr, nullptr, nullptr, nullptr, nullptr, &writable);
    if (!writable) {
        const CString text = "Cannot copy/move files to read only drive!";
        if (m_pUI)
            m_pUI->ShowMessage(m_owner, text, MB_ICONHAND);
        else
            AppMessageBox(m_owner, text, MB_ICONHAND);
        return 2;
    }
    if (m_operation == kFileOpRename) {
        // Only the first file matters for a rename.
        if (GetFileFolder(m_files[0]) == GetFileFolder(m_destination)) {
            if (Exists(m_destination)) {
                CString text;
                text.Format("Cannot rename file '%s'.\nFile already exists. Please, specify a "
                            "different file name.",
                    static_cast<LPCTSTR>(m_destination));
                if (m_pUI)
                    m_pUI->ShowMessage(m_owner, text, MB_ICONHAND);
                else
                    AppMessageBox(m_owner, text, MB_ICONHAND);
                return 2;
            }
            return RenameInPlace();
        }
        // Into another folder: a move into the new path's folder.
        m_destination = GetFileFolder(m_destination);
    }
    // Both events are manual-reset: once raised they stay raised, however many waits look at them.
    if (!m_cancelEvent)
        m_cancelEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    if (!m_needsUserEvent)
        m_needsUserEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    {
        std::lock_guard<std::mutex> guard(m_progressLock);
        m_progress = FileProgressValues();
    }
    // Set before the thread starts, because the worker clears it at its end; setting it afterwards
    // could mark a finished run as still running.
    m_running = 1;
    m_thread = CreateThread(nullptr, 0, &CFileOperation::WorkerThread, this, 0, nullptr);
    if (!m_thread)
        return 2;
    HANDLE both[2] = { m_thread, m_needsUserEvent };
    // The thread comes first in the array, so WAIT_OBJECT_0 means it ended within two seconds and
    // a short operation shows no progress dialog. A timeout, or a collision that needs the user,
    // brings the dialog up.
    const DWORD waited = WaitForMultipleObjects(2, both, FALSE, 2000);
    if (waited != WAIT_OBJECT_0 && m_running && m_pUI)
        m_pUI->RunProgressDialog(*this);
    // When the progress dialog returns, a worker that is still copying is told to stop. The wait
    // that follows is needed because the worker uses this object until its last line.
    SetEvent(m_cancelEvent);
    WaitForSingleObject(m_thread, INFINITE);
    return m_result;
}

DWORD CFileOperation::WorkerThread(LPVOID self)
{
    // The thread's exit code carries no result; Run reads m_result instead.
    return static_cast<CFileOperation*>(self)->Worker();
}

int CFileOperation::ReportError(DWORD error, LPCTSTR path)
{
    // The reason alone does not tell which of several files it was about.
    CString text = path && *path ? CString(path) + "\n" : CString();
    AppendErrorMessage(error, nullptr, text);
    // Retry is offered only for a write-protected disk. Callers loop while the answer is IDRETRY,
    // so any other error is shown once and ends their loop.
    const UINT flags
        = error == ERROR_WRITE_PROTECT ? (MB_RETRYCANCEL | MB_ICONEXCLAMATION) : MB_ICONHAND;
    return m_pUI ? m_pUI->ShowMessage(DialogOwner(), text, flags)
                 : AppMessageBox(DialogOwner(), text, flags);
}

int CFileOperation::RenameInPlace()
{
    for (;;) {
        if (MoveFile(m_files[0], m_destination)) {
            // Two records are kept, the caller's map and the rename journal, and both are written
            // only after the file has really moved.
            RecordRename(m_files[0], m_destination);
            RecordFileRename(m_files[0], m_destination);
            return 1;
        }
        if (ReportError(GetLastError(), m_files[0]) != IDRETRY)
            return 2;
    }
}

BOOL CFileOperation::ClearReadOnly(LPCTSTR path, DWORD attributes)
{
    for (;;) {
        // Only the read-only bit is dropped; the other attributes are passed back as they were
        // read.
        if (SetFileAttributes(path, attributes & ~FILE_ATTRIBUTE_READONLY))
            return TRUE;
        if (ReportError(GetLastError(), path) != IDRETRY)
            return FALSE;
    }
}

// Returns TRUE when this file is to be left out and FALSE when the copy goes on. The reference
// arguments are Worker's own variables, so a choice for all files carries over to the following
// rounds.
BOOL CFileOperation::AskOnCollision(HWND owner, LPCTSTR source, CString& target, DWORD& mode,
    BOOL& overwrite, BOOL& end, BOOL& overwriteAllReadOnly, BOOL& skipAllReadOnly)
{
    FileConflictAnswer answer;
    answer.overwriteAllReadOnly = overwriteAllReadOnly;
    answer.skipAllReadOnly = skipAllReadOnly;
    // A rename counts as a move for the dialog. Without a UI nobody can decide, which is treated
    // like a cancel and ends the run.
    const INT_PTR result = m_pUI
        ? m_pUI->RunConflictDialog(owner, m_operation != kFileOpCopy, source, target, answer)
        : IDCANCEL;
    if (result != IDOK) {
        end = TRUE;
        return TRUE;
    }
    if (answer.all) {
        // Later collisions then take the matching case in Worker's switch and ask no more.
        mode = answer.answer;
        // Renaming every later collision by the template needs a template that gives names.
        CString examples;
        if (mode == kCollisionRename && !ValidateNameTemplate(g_RenameTemplate, examples))
            g_RenameTemplate = kDefaultRenameTemplate;
    }
    switch (answer.answer) {
    case kCollisionOverwrite:
        overwrite = TRUE;
        overwriteAllReadOnly = answer.overwriteAllReadOnly;
        skipAllReadOnly = answer.skipAllReadOnly;
        return FALSE;
    case kCollisionRename: {
        CString renamed = target;
        // For all files the name comes from the template, for one file from the dialog. If neither
        // gives a name the file is skipped, with target unchanged.
        if (answer.all ? !FindFreeTemplateName(renamed) : answer.newPath.IsEmpty())
            return TRUE;
        if (!answer.all)
            renamed = answer.newPath;
        target = renamed;
        SetNames(source, target);
        RecordRename(source, target);
        return FALSE;
    }
    default:
        skipAllReadOnly = answer.skipAllReadOnly;
        return TRUE;
    }
}

// Returns 1 when the copy is in place, 0 on failure and -1 on cancel. The data goes to a work file
// that takes the target's name only when complete, so a failed or cancelled copy leaves an
// existing target as it was.
int CFileOperation::CopyOneFile(HANDLE source, LPCTSTR target, DWORD index, DWORD attributes)
{
    const CString work = WorkFileFor(target);
    HANDLE out;
    for (;;) {
        // CREATE_ALWAYS empties a leftover work file of the same name. It gets normal attributes
        // for now; the source's are applied at the very end.
        out = CreateFile(
            work, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (out != INVALID_HANDLE_VALUE)
            break;
        if (ReportError(GetLastError(), target) != IDRETRY)
            return 0;
    }
    LARGE_INTEGER size {};
    GetFileSizeEx(source, &size);
    const ULONGLONG total = static_cast<ULONGLONG>(size.QuadPart);
    // The byte totals are those of the current file, not of the whole run.
    SetTotals(static_cast<DWORD>(m_files.GetSize()), total);
    SetProgress(index + 1, 0);

    std::vector<BYTE> buffer(kChunk);
    ULONGLONG remaining = total;
    ULONGLONG done = 0;
    int result = 1;
    while (remaining > 0) {
        // A file of 150000 bytes is read as 65535, 65535 and 18930. An empty file skips the loop
        // and still produces an empty target.
        const DWORD want = remaining > kChunk ? kChunk : static_cast<DWORD>(remaining);
        DWORD got = 0;
        // A source that yields less than its size (it shrank) ends the copy as failed.
        if (!ReadFile(source, buffer.data(), want, &got, nullptr) || got == 0) {
            result = 0;
            break;
        }
        DWORD written = 0;
        if (!WriteFile(out, buffer.data(), got, &written, nullptr) || written != got) {
            result = 0;
            break;
        }
        SetProgress(index + 1, done);
        done += got;
        remaining -= got > remaining ? remaining : got;
        // A wait of zero only polls the event. A cancel during the last block still discards the
        // copy.
        if (WaitForSingleObject(m_cancelEvent, 0) == WAIT_OBJECT_0) {
            result = -1;
            break;
        }
    }
    if (result == 1) {
        // The times are set after the last write, as a later one would change the modified time
        // again.
        FILETIME created {}, accessed {}, written {};
        if (GetFileTime(source, &created, &accessed, &written))
            SetFileTime(out, &created, &accessed, &written);
        // Flushed before the rename, so that data which cannot reach the disk fails the copy while
        // the former target still exists.
        if (!FlushFileBuffers(out))
            result = 0;
    }
    // The work file was opened without sharing, so it has to be closed before it can be renamed or
    // deleted.
    CloseHandle(out);
    if (result == 1 && !MoveFileEx(work, target, MOVEFILE_REPLACE_EXISTING))
        result = 0;
    if (result != 1) {
        DeleteFile(work);
        return result;
    }
    SetFileAttributes(target, attributes);
    SetProgress(index + 2, total);
    return 1;
}

DWORD CFileOperation::Worker()
{
    // Any nonzero flags force renaming and override the collision option.
    DWORD mode = m_flags ? kCollisionRename : g_OnCollision;
    if (mode == kCollisionRename) {
        CString examples;
        if (!ValidateNameTemplate(g_RenameTemplate, examples))
            g_RenameTemplate = kDefaultRenameTemplate;
    }
    BOOL overwriteAllReadOnly = FALSE;
    BOOL skipAllReadOnly = FALSE;
    BOOL end = FALSE;
    const DWORD count = static_cast<DWORD>(m_files.GetSize());
    for (DWORD i = 0; i < count && !end; ++i) {
        const CString source = m_files[i];
        // An empty entry is passed over and does not count as a failure.
        if (source.IsEmpty())
            continue;
        CString target = CombinePath(m_destination, GetFileName(source));
        BOOL overwrite = FALSE;
        const BOOL deleteSource = m_operation != kFileOpCopy;
        SetNames(source, target);
        SetTotals(count, 0);
        SetProgress(i + 1, 0);

        if (Exists(target)) {
            BOOL skip = FALSE;
            switch (mode) {
            case kCollisionOverwrite:
                overwrite = TRUE;
                break;
            case kCollisionSkip:
                skip = TRUE;
                break;
            case kCollisionRename:
                if (FindFreeTemplateName(target)) {
                    SetNames(source, target);
                    RecordRename(source, target);
                } else {
                    skip = TRUE;
                    m_result = 2;
                }
                break;
            default: {
                // Ends Run's wait early, so the progress dialog is up when the question appears.
                SetEvent(m_needsUserEvent);
                const BOOL readOnly = (GetFileAttributes(target) & FILE_ATTRIBUTE_READONLY) != 0;
                // An earlier "skip all" for read-only files settles this one without showing the
                // conflict dialog.
                if (readOnly && skipAllReadOnly)
                    skip = TRUE;
                else
                    skip = AskOnCollision(DialogOwner(), source, target, mode, overwrite, end,
                        overwriteAllReadOnly, skipAllReadOnly);
                break;
            }
            }
            // A cancelled conflict fails the run. AskOnCollision also returned TRUE, so the file
            // is skipped and the loop condition then stops.
            if (end)
                m_result = 2;
            if (skip)
                continue;
        }
        // Comes after the collision handling, so renaming can still make a duplicate in the same
        // folder. Without it, a move onto itself would copy the file and then delete the only one.
        if (SamePath(source, target))
            continue;

        HandleCloser in;
        in.h
            = CreateFile(source, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (in.h == INVALID_HANDLE_VALUE) {
            m_result = 2; // did not arrive
            continue;
        }
        const DWORD sourceAttributes = GetFileAttributes(source);

        const DWORD targetAttributes = GetFileAttributes(target);
        // Reached with a read-only target when overwriting was chosen for all files or by option.
        // After the conflict dialog has removed the attribute, the fresh reading above is not
        // read-only and nothing is asked twice.
        if (overwrite && targetAttributes != INVALID_FILE_ATTRIBUTES
            && (targetAttributes & FILE_ATTRIBUTE_READONLY)) {
            ReadOnlyAnswer answer = ReadOnlyAnswer::Overwrite;
            // "Skip all" wins over "overwrite all". Without a UI the answer is a cancel, which
            // ends the run.
            if (skipAllReadOnly)
                answer = ReadOnlyAnswer::Skip;
            else if (!overwriteAllReadOnly)
                answer = m_pUI ? m_pUI->RunReadOnlyConfirm(DialogOwner(), target)
                               : ReadOnlyAnswer::Cancel;
            if (answer == ReadOnlyAnswer::All)
                overwriteAllReadOnly = TRUE;
            if (answer == ReadOnlyAnswer::SkipAll)
                skipAllReadOnly = TRUE;
            if (answer == ReadOnlyAnswer::Cancel) {
                m_result = 2;
                break;
            }
            if (answer == ReadOnlyAnswer::Skip || answer == ReadOnlyAnswer::SkipAll)
                continue;
            // The former target is replaced only when its copy is complete.
            if (!ClearReadOnly(target, targetAttributes)) {
                m_result = 2;
                break;
            }
        }

        const int copied = CopyOneFile(in.h, target, i, sourceAttributes);
        // The source is closed before a move deletes it, since it was opened without delete
        // sharing. Resetting the handle keeps HandleCloser from closing it again.
        CloseHandle(in.h);
        in.h = INVALID_HANDLE_VALUE;
        if (copied != 1) {
            m_result = 2;
            // A failed copy leaves its source alone and the run goes on with the next file; only a
            // cancel, -1, ends it.
            if (copied < 0)
                end = TRUE;
            continue;
        }
        if (deleteSource) {
            // A read-only file cannot be deleted, so the attribute goes first. The target already
            // has the source's attributes and keeps them.
            if ((sourceAttributes & FILE_ATTRIBUTE_READONLY)
                && !ClearReadOnly(source, sourceAttributes)) {
                m_result = 2;
                break;
            }
            // If the deletion fails both files remain and the run reports failure. The journal
            // hears of a move only when the source is really gone.
            if (!DeleteFile(source))
                m_result = 2;
            else
                RecordFileRename(source, target);
        }
    }
    // Cleared before the UI is told to close, so a Run that checks it after this point does not
    // open a progress dialog for finished work.
    m_running = 0;
    if (m_pUI)
        m_pUI->EndProgressDialog();
    return 0;
}

BOOL MoveFilesToTrash(HWND owner, const CStringArray& files)
{
    // The shell wants the paths one after another, each ended by a null, with one more null at the
    // end: "a" and "b" become a, null, b, null, null. A CString passed as text would end at the
    // first null, hence the vector.
    std::vector<char> list;
    for (INT_PTR i = 0; i < files.GetSize(); ++i) {
        const CString& f = files[i];
        if (f.IsEmpty())
            continue;
        list.insert(list.end(), static_cast<LPCTSTR>(f), static_cast<LPCTSTR>(f) + f.GetLength());
        list.push_back('\0');
    }
    // With no usable path there is nothing to do, which counts as success, and the shell is not
    // called.
    if (list.empty())
        return TRUE;
    list.push_back('\0');
    SHFILEOPSTRUCT op {};
    op.hwnd = owner;
    op.wFunc = FO_DELETE;
    op.pFrom = list.data();
    // FOF_ALLOWUNDO is what sends the files to the trash instead of deleting them outright; the
    // other flags suppress the question and the progress window.
    op.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT;
    // The shell can return 0 although some deletions were aborted, so both are checked.
    return SHFileOperation(&op) == 0 && !op.fAnyOperationsAborted;
}
