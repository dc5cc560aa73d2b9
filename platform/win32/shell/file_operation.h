// platform/win32/shell/file_operation.h
//
// SHFileOperation: copy, move, rename and delete over double-NUL-terminated path lists, with
// the recycle bin as the FreeDesktop trash. Questions the shell would ask (replace a file,
// make the destination folder, delete an item), progress and errors go to one hook the
// dialog layer installs; without one every question gets the answer the shell's own dialog
// offers first, so an operation run headless finishes the way a user pressing Enter would.
//
// Guarantees: every name is checked before anything changes (a missing source, a ".." step,
// a destination inside its source fail the whole call untouched); a copied file appears only
// whole (written beside its target, then renamed over it); a move to another file system
// copies everything before it deletes anything; nothing is written outside the destination
// folder.
#pragma once

#include "platform/win32/kernel/kernel.h"

#define FO_MOVE 0x0001
#define FO_COPY 0x0002
#define FO_DELETE 0x0003
#define FO_RENAME 0x0004

#define FOF_MULTIDESTFILES 0x0001
#define FOF_CONFIRMMOUSE 0x0002
#define FOF_SILENT 0x0004
#define FOF_RENAMEONCOLLISION 0x0008
#define FOF_NOCONFIRMATION 0x0010
#define FOF_WANTMAPPINGHANDLE 0x0020
#define FOF_ALLOWUNDO 0x0040
#define FOF_FILESONLY 0x0080
#define FOF_SIMPLEPROGRESS 0x0100
#define FOF_NOCONFIRMMKDIR 0x0200
#define FOF_NOERRORUI 0x0400
#define FOF_NOCOPYSECURITYATTRIBS 0x0800
#define FOF_NORECURSION 0x1000

// Results beside the Win32 error codes the call also returns.
#define DE_SAMEFILE 0x71
#define DE_MANYSRC1DEST 0x72
#define DE_DIFFDIR 0x73
#define DE_OPCANCELLED 0x75
#define DE_DESTSUBTREE 0x76
#define DE_ACCESSDENIEDSRC 0x78
#define DE_MANYDEST 0x7A
#define DE_INVALIDFILES 0x7C
#define DE_DESTSAMETREE 0x7D
#define DE_FLDDESTISFILE 0x7E
#define DE_FILEDESTISFLD 0x80
#define DE_FILENAMETOOLONG 0x81
#define DE_ERROR_MAX 0xB7

#ifndef ERROR_CANCELLED
#define ERROR_CANCELLED 1223L
#endif

using FILEOP_FLAGS = WORD;

struct SHFILEOPSTRUCT {
    HWND hwnd;
    UINT wFunc; // FO_*
    LPCSTR pFrom; // paths, each ending in '\0', the list in a second '\0'
    LPCSTR pTo; // one destination, or one per source with FOF_MULTIDESTFILES
    FILEOP_FLAGS fFlags; // FOF_*
    BOOL fAnyOperationsAborted; // out: an item was skipped or the operation cancelled
    LPVOID hNameMappings; // out: always null (no name mappings are kept)
    LPCSTR lpszProgressTitle;
};
using LPSHFILEOPSTRUCT = SHFILEOPSTRUCT*;
using SHFILEOPSTRUCTA = SHFILEOPSTRUCT;

// 0 on success; else a DE_* code, a Win32 error, or ERROR_CANCELLED when the hook cancelled.
int SHFileOperation(LPSHFILEOPSTRUCT lpFileOp);
void SHFreeNameMappings(HANDLE hNameMappings);

#define SHFileOperationA SHFileOperation

namespace glimmora {

enum class FileOperationPrompt {
    Progress, // an item is about to be handled; IDCANCEL stops
    ReplaceFile, // the target file exists: IDYES replaces, IDNO skips it, IDCANCEL stops
    MergeFolder, // the target folder exists: IDYES copies or moves into it
    MakeFolder, // the destination folder does not exist: IDYES makes it
    DeleteItem, // confirm deleting (or trashing) an item
    Error, // an item failed (error holds why); the operation stops after the answer
};

struct FileOperationQuestion {
    FileOperationPrompt prompt;
    const SHFILEOPSTRUCT* operation;
    LPCSTR from; // the item (null for MakeFolder)
    LPCSTR to; // its target (null for deletes)
    DWORD error; // Error only: the code the call will return
    UINT done; // Progress: items handled so far of total
    UINT total;
};

// Answers IDYES, IDNO, IDCANCEL (or IDOK for progress and errors). Called on the thread
// running SHFileOperation; FOF_SILENT, FOF_NOCONFIRMATION, FOF_NOCONFIRMMKDIR and
// FOF_NOERRORUI keep the matching prompts from it.
using FileOperationHook = int (*)(const FileOperationQuestion& question, void* context);

// Installs the hook for every later operation in the process; null restores the default
// answers (yes to every question, go on after progress).
void SetFileOperationHook(FileOperationHook hook, void* context);

} // namespace glimmora
