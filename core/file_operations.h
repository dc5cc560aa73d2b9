// core/file_operations.h
//
// The one entry point for copying, moving, renaming and deleting image files
// (PerformFileOperation), the two functions that bring item records up to date after a copy
// or move (KeepTransferredItems, ApplyRenamesToItems), and the replacement of a file by a new
// version that keeps the old file's attributes (ReplaceFileKeepAttributes).
//
// Deletes go to the shell. Copies, moves and renames go to the file-operation engine of the
// explorer windows, which that layer installs (SetFileOperationEngine); until it has, the
// shell's file operation does them, with the collision option mapped onto its flags.
//
// Item records belong to the album layer above this one: the item functions are templates over
// any item with m_path, m_fileTime, m_fileSize and Release().
#pragma once

#include "platform/afx/collections.h"
#include "platform/afx/cstring.h"
#include "platform/ole/com_ptr.h"
#include "platform/win32/kernel/kernel.h"

// Operation codes.
constexpr UINT kFileOpCopy = 1;
constexpr UINT kFileOpMove = 2;
constexpr UINT kFileOpDelete = 3;
constexpr UINT kFileOpRename = 4;

// The explorer's engine: runs a copy, move or rename and returns 1 when it ran, 2 when it
// refused or was cancelled; files it renamed because the target was taken go into renames
// (old -> new) when given.
using FileOperationEngine = int (*)(HWND owner, UINT operation, const CStringArray& sources,
    LPCTSTR destination, CMapStringToString* renames, DWORD flags);
void SetFileOperationEngine(FileOperationEngine engine);

// 1 when the operation ran, 2 when it was refused, failed or cancelled. Delete: the options
// UseRB (to the trash) and NoConfirm decide, and FOF_NOCONFIRMATION in flags asks nothing
// (the caller asked already); a list of only empty paths gives 2 and does nothing. flags 0 lets the
// option OnCollision decide what a copy or move does with a target that exists; any other value
// gives such a file a new name.
int PerformFileOperation(HWND owner, UINT operation, const CStringArray& sources,
    LPCTSTR destination, CMapStringToString* renames, DWORD flags);
int PerformFileOperationOne(HWND owner, UINT operation, LPCTSTR source, LPCTSTR destination,
    CMapStringToString* renames, DWORD flags);

// TRUE when folder holds a file of that name with that last-write time and size (low 32 bits).
BOOL IsFileTransferred(LPCTSTR folder, LPCTSTR name, const FILETIME& time, DWORD size);

// After a copy or move into folder: keeps the items whose file arrived unchanged, releases
// and removes the others (null entries too). byPath: the items hold full paths, else bare
// names.
template <class Item> void KeepTransferredItems(CPtrArray& items, LPCTSTR folder, BOOL byPath);
// Gives each item whose file was renamed its new name (byPath: the new full path, else the
// new file name). Entries with an empty old name change nothing.
template <class Item>
void ApplyRenamesToItems(const CMapStringToString& renames, CPtrArray& items, BOOL byPath);
// Replaces, in place, each name equal to an old name (ignoring case) by its new name.
void ApplyRenamesToNames(const CMapStringToString& renames, CStringArray& names);

// The file name an item path names (byPath), or the path itself (a bare name).
CString ItemFileName(LPCTSTR path, BOOL byPath);
// The new path of an item renamed from oldName to newName, or "" when the rename is not its.
CString RenamedItemPath(LPCTSTR itemPath, LPCTSTR oldName, LPCTSTR newName, BOOL byPath);

// Replaces target by replacement, keeping target's attributes (its creation time cannot be
// set here). The old file is first renamed to a free backup name beside it ("pic_.jpg_", then
// "pic_1.jpg_", ...), removed once the replacement is in place, and put back when it cannot
// be. E_INVALIDARG for a null path; E_FAIL when target does not exist; else S_OK or the
// failure as an HRESULT, after which replacement is deleted when deleteOnFailure.
HRESULT ReplaceFileKeepAttributes(LPCTSTR target, LPCTSTR replacement, BOOL deleteOnFailure);

// --- Templates -------------------------------------------------------------------------------

template <class Item> void KeepTransferredItems(CPtrArray& items, LPCTSTR folder, BOOL byPath)
{
    for (INT_PTR i = 0; i < items.GetSize();) {
        auto* item = static_cast<Item*>(items[i]);
        if (item
            && IsFileTransferred(
                folder, ItemFileName(item->m_path, byPath), item->m_fileTime, item->m_fileSize)) {
            ++i;
            continue;
        }
        ComPtr<Item>::Adopt(item).Reset(); // the list's reference
        items.RemoveAt(i); // the next entry moved into place i
    }
}

template <class Item>
void ApplyRenamesToItems(const CMapStringToString& renames, CPtrArray& items, BOOL byPath)
{
    for (POSITION pos = renames.GetStartPosition(); pos;) {
        CString oldName, newName;
        renames.GetNextAssoc(pos, oldName, newName);
        if (oldName.IsEmpty())
            continue;
        for (INT_PTR i = 0; i < items.GetSize(); ++i) {
            auto* item = static_cast<Item*>(items[i]);
            if (!item)
                continue;
            const CString renamed = RenamedItemPath(item->m_path, oldName, newName, byPath);
            if (!renamed.IsEmpty())
                item->m_path = renamed;
        }
    }
}
