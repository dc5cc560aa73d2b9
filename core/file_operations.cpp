// core/file_operations.cpp
//
// File operations over the shell layer and the installed engine, and the replacement of a
// file that never loses the old one.
#include "core/file_operations.h"

#include "core/options.h"
#include "core/path_functions.h"
#include "platform/win32/shell/shell.h"

#include <atomic>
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
    return RunShellOperation(op);
}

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
        if (g_NoConfirm)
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
