// core/file_operations.cpp
//
// File operations over the shell layer and the installed engine, the questions the shell asks
// a person about them, and the replacement of a file that never loses the old one.
#include "core/file_operations.h"

#include "core/file_rename_journal.h"
#include "core/options.h"
#include "core/path_functions.h"
#include "core/start_entry.h"
#include "core/string_resources.h"
#include "platform/win32/shell/shell.h"
#include "platform/win32/user/user.h"

#include <atomic>
#include <mutex>
#include <string>

namespace {

std::atomic<FileOperationEngine> g_engine { nullptr };

// The paths as the shell takes them: each ends in a zero, the list in one more.
std::string ZeroList(const CStringArray& paths)
{
    std::string list;
    for (INT_PTR i = 0; i < paths.GetSize(); ++i) {
        if (paths[i].IsEmpty())
            continue;
        list.append(paths[i].GetString());
        list.push_back('\0');
    }
    if (!list.empty())
        list.push_back('\0');
    return list;
}

int RunShellOperation(SHFILEOPSTRUCT& op)
{
    const int result = SHFileOperation(&op);
    if (op.hNameMappings)
        SHFreeNameMappings(static_cast<HANDLE>(op.hNameMappings));
    return result != 0 || op.fAnyOperationsAborted ? 2 : 1;
}

// Copy, move or rename without the explorer's engine.
int ShellTransfer(
    HWND owner, UINT operation, const CStringArray& sources, LPCTSTR destination, DWORD flags)
{
    const std::string from = ZeroList(sources);
    if (from.empty() || !destination || !*destination)
        return 2;
    std::string to(destination);
    to.push_back('\0');
    to.push_back('\0');
    SHFILEOPSTRUCT op {};
    op.hwnd = owner;
    op.wFunc = operation == kFileOpCopy ? FO_COPY : operation == kFileOpMove ? FO_MOVE : FO_RENAME;
    op.pFrom = from.c_str();
    op.pTo = to.c_str();
    op.fFlags = FOF_NOCONFIRMMKDIR;
    if (flags != 0 || g_OnCollision == 2)
        op.fFlags |= FOF_RENAMEONCOLLISION;
    else if (g_OnCollision == 0)
        op.fFlags |= FOF_NOCONFIRMATION; // overwrite without asking
    const int result = RunShellOperation(op);
    // The shell tells which files went only by where they are now.
    if (operation != kFileOpCopy) {
        for (INT_PTR i = 0; i < sources.GetSize(); ++i) {
            if (sources[i].IsEmpty())
                continue;
            const CString target = operation == kFileOpRename
                ? CString(destination)
                : CombinePath(destination, GetFileName(sources[i]));
            if (GetFileAttributes(sources[i]) == INVALID_FILE_ATTRIBUTES
                && GetFileAttributes(target) != INVALID_FILE_ATTRIBUTES)
                RecordFileRename(sources[i], target);
        }
    }
    return result;
}

// The shell asks about each item to delete; a person is asked once for all the items of one
// operation, and that answer stands for the rest of it.
struct DeleteQuestion {
    std::mutex lock; // the two fields
    const SHFILEOPSTRUCT* operation = nullptr; // the one asked about
    int answer = IDYES;
};

DeleteQuestion& CurrentDeleteQuestion()
{
    static DeleteQuestion* question = new DeleteQuestion;
    return *question;
}

int AskToDelete(const glimmora::FileOperationQuestion& question)
{
    DeleteQuestion& asked = CurrentDeleteQuestion();
    {
        std::lock_guard<std::mutex> guard(asked.lock);
        // Its first item starts an operation: an earlier one's answer never carries over.
        if (question.done > 0 && asked.operation == question.operation)
            return asked.answer;
    }
    const BOOL toTrash = (question.operation->fFlags & FOF_ALLOWUNDO) != 0;
    CString text;
    if (question.total > 1)
        text.Format(toTrash ? "Are you sure you want to move these %u items to the Trash?"
                            : "Are you sure you want to permanently delete these %u items?",
            question.total);
    else
        text.Format(toTrash ? "Are you sure you want to move '%s' to the Trash?"
                            : "Are you sure you want to permanently delete '%s'?",
            GetFileName(question.from ? question.from : "").GetString());
    const int answer = AppMessageBox(question.operation->hwnd, text,
        MB_YESNO | (toTrash ? MB_ICONQUESTION : MB_ICONEXCLAMATION));
    std::lock_guard<std::mutex> guard(asked.lock);
    asked.operation = question.operation;
    asked.answer = answer;
    return answer;
}

// A deletion that failed says so, with the system's reason.
int ReportFailure(const glimmora::FileOperationQuestion& question)
{
    if (question.operation->wFunc != FO_DELETE)
        return IDOK;
    CString text;
    text.Format("Could not delete '%s'.\n", question.from ? question.from : "");
    AppendErrorMessage(question.error, nullptr, text);
    AppMessageBox(question.operation->hwnd, text, MB_OK | MB_ICONSTOP);
    return IDOK;
}

// The shell's questions put to the person. A copy, move or rename is the explorer's engine's,
// which asks its own; what the shell still asks about one gets the shell's first answer.
int AnswerShellQuestion(const glimmora::FileOperationQuestion& question, void*)
{
    switch (question.prompt) {
    case glimmora::FileOperationPrompt::DeleteItem:
        return AskToDelete(question);
    case glimmora::FileOperationPrompt::Error:
        return ReportFailure(question);
    case glimmora::FileOperationPrompt::Progress:
        return IDOK;
    default:
        return IDYES;
    }
}

void InstallShellQuestions()
{
    glimmora::SetFileOperationHook(&AnswerShellQuestion, nullptr);
}

// Runs when the library is loaded: the questions are the product's, asked from its start on.
const bool registered = (AddSettingsLoader(&InstallShellQuestions), true);

} // namespace

void SetFileOperationEngine(FileOperationEngine engine)
{
    g_engine.store(engine);
}

int PerformFileOperation(HWND owner, UINT operation, const CStringArray& sources,
    LPCTSTR destination, CMapStringToString* renames, DWORD flags)
{
    if (operation == kFileOpDelete) {
        const std::string from = ZeroList(sources);
        if (from.empty())
            return 2;
        SHFILEOPSTRUCT op {};
        op.hwnd = owner;
        op.wFunc = FO_DELETE;
        op.pFrom = from.c_str();
        if (g_UseRB)
            op.fFlags |= FOF_ALLOWUNDO;
        if (g_NoConfirm || (flags & FOF_NOCONFIRMATION))
            op.fFlags |= FOF_NOCONFIRMATION;
        return RunShellOperation(op);
    }
    if (operation != kFileOpCopy && operation != kFileOpMove && operation != kFileOpRename)
        return 2;
    if (FileOperationEngine engine = g_engine.load())
        return engine(owner, operation, sources, destination, renames, flags);
    return ShellTransfer(owner, operation, sources, destination, flags);
}

int PerformFileOperationOne(HWND owner, UINT operation, LPCTSTR source, LPCTSTR destination,
    CMapStringToString* renames, DWORD flags)
{
    CStringArray sources;
    sources.Add(source ? source : "");
    return PerformFileOperation(owner, operation, sources, destination, renames, flags);
}

BOOL IsFileTransferred(LPCTSTR folder, LPCTSTR name, const FILETIME& time, DWORD size)
{
    if (!folder || !name || !*name)
        return FALSE;
    WIN32_FIND_DATA data;
    HANDLE find = FindFirstFile(CombinePath(folder, name), &data);
    if (find == INVALID_HANDLE_VALUE)
        return FALSE;
    FindClose(find);
    return !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        && CompareFileTime(&data.ftLastWriteTime, &time) == 0 && data.nFileSizeLow == size;
}

CString ItemFileName(LPCTSTR path, BOOL byPath)
{
    return byPath ? GetFileName(path) : CString(path);
}

CString RenamedItemPath(LPCTSTR itemPath, LPCTSTR oldName, LPCTSTR newName, BOOL byPath)
{
    if (!itemPath || !oldName || !*oldName || !newName)
        return CString();
    if (ItemFileName(itemPath, byPath).CompareNoCase(GetFileName(oldName)) != 0)
        return CString();
    return byPath ? CString(newName) : GetFileName(newName);
}

void ApplyRenamesToNames(const CMapStringToString& renames, CStringArray& names)
{
    for (POSITION pos = renames.GetStartPosition(); pos;) {
        CString oldName, newName;
        renames.GetNextAssoc(pos, oldName, newName);
        for (INT_PTR i = 0; i < names.GetSize(); ++i) {
            if (names[i].CompareNoCase(oldName) == 0)
                names[i] = newName;
        }
    }
}

HRESULT ReplaceFileKeepAttributes(LPCTSTR target, LPCTSTR replacement, BOOL deleteOnFailure)
{
    if (!target || !replacement)
        return E_INVALIDARG;
    WIN32_FIND_DATA old;
    HANDLE find = FindFirstFile(target, &old);
    if (find == INVALID_HANDLE_VALUE)
        return E_FAIL;
    FindClose(find);

    // The first free backup name: title + "_" [+ counter] + extension + "_".
    const CString folder = GetFileFolder(target);
    const CString title = GetFileName(target, TRUE);
    const CString extension = GetFileExtension(target);
    CString backup;
    for (int counter = 0;; ++counter) {
        CString name = title + "_";
        if (counter > 0)
            name.AppendFormat("%d", counter);
        name += extension + "_";
        backup = CombinePath(folder, name);
        if (GetFileAttributes(backup) == INVALID_FILE_ATTRIBUTES)
            break;
    }
    if (!MoveFile(target, backup)) {
        const HRESULT failure = HRESULT_FROM_WIN32(GetLastError());
        if (deleteOnFailure)
            DeleteFile(replacement);
        return failure;
    }
    HRESULT result = S_OK;
    BOOL restored = FALSE;
    if (MoveFile(replacement, target)) {
        if (old.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
            SetFileAttributes(backup, old.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY);
        DeleteFile(backup);
    } else {
        result = HRESULT_FROM_WIN32(GetLastError());
        restored = MoveFile(backup, target);
    }
    if (SUCCEEDED(result) || restored)
        SetFileAttributes(target, old.dwFileAttributes & ~FILE_ATTRIBUTE_DIRECTORY);
    if (SUCCEEDED(result))
        return result;
    if (deleteOnFailure)
        DeleteFile(replacement);
    return result;
}
