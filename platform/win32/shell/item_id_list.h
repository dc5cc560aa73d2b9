// platform/win32/shell/item_id_list.h
//
// Item ID lists (PIDLs): the shell's names for places, made of items each starting with its
// own byte count (cb) and ending with an item whose cb is 0. The desktop is the empty list.
// Here an item is cb, one kind byte and its data:
//
//   kind 'R'  the file system's root "/" (no data)     always first in a file-system list
//   kind 'F'  one path component (its bytes, no NUL)   after 'R' or another 'F'
//   kind 'V'  a virtual folder (one byte: its CSIDL)    My Computer, the network; alone
//
// Lists are allocated with malloc, so ILFree, CoTaskMemFree and the shell allocator's Free
// all release them. The layer takes lists wherever the shell does (SEE_MASK_IDLIST,
// SHGFI_PIDL, SHCNF_IDLIST, change-notice entries and locks).
#pragma once

#include "platform/win32/kernel/kernel.h"

#include <string>

#pragma pack(push, 1)
struct SHITEMID {
    USHORT cb; // bytes of this item, cb included; 0 ends the list
    BYTE abID[1];
};
struct ITEMIDLIST {
    SHITEMID mkid;
};
#pragma pack(pop)

using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;
using PIDLIST_ABSOLUTE = ITEMIDLIST*;
using PCIDLIST_ABSOLUTE = const ITEMIDLIST*;
using PCUIDLIST_RELATIVE = const ITEMIDLIST*;
using PCUITEMID_CHILD = const ITEMIDLIST*;

// S_OK with a new list for the folder (the desktop's is empty; My Computer's and the
// network's are virtual); E_INVALIDARG for a CSIDL without a place, E_FAIL when the folder
// does not exist.
HRESULT SHGetSpecialFolderLocation(HWND hwnd, int csidl, PIDLIST_ABSOLUTE* ppidl);
// The path of a file-system list (the desktop's list gives the desktop folder). FALSE for a
// virtual folder or a damaged list; pszPath holds MAX_PATH characters.
BOOL SHGetPathFromIDList(PCIDLIST_ABSOLUTE pidl, LPSTR pszPath);
// A new list for an existing path; null with ERROR_FILE_NOT_FOUND when it does not exist.
PIDLIST_ABSOLUTE ILCreateFromPath(LPCSTR pszPath);

UINT ILGetSize(PCUIDLIST_RELATIVE pidl); // bytes, the terminator included; 0 for null
LPITEMIDLIST ILGetNext(PCUIDLIST_RELATIVE pidl); // the next item, null at the end
LPITEMIDLIST ILFindLastID(PCUIDLIST_RELATIVE pidl); // the last item (the list if empty)
BOOL ILRemoveLastID(LPITEMIDLIST pidl); // FALSE for an empty list
LPITEMIDLIST ILClone(PCUIDLIST_RELATIVE pidl);
LPITEMIDLIST ILCloneFirst(PCUIDLIST_RELATIVE pidl);
PIDLIST_ABSOLUTE ILCombine(PCIDLIST_ABSOLUTE pidl1, PCUIDLIST_RELATIVE pidl2);
BOOL ILIsEqual(PCIDLIST_ABSOLUTE pidl1, PCIDLIST_ABSOLUTE pidl2);
void ILFree(LPITEMIDLIST pidl);

#define SHGetPathFromIDListA SHGetPathFromIDList
#define ILCreateFromPathA ILCreateFromPath

namespace glimmora::shell {

// The list for an absolute path whether or not it exists (notices name deleted items), and
// the path of a list ("" for a virtual or damaged one). Lists are made with malloc.
LPITEMIDLIST ItemIdListFromPath(const std::string& path);
std::string PathFromItemIdList(PCIDLIST_ABSOLUTE pidl);
// The CSIDL of a virtual folder's list (CSIDL_DRIVES, CSIDL_NETWORK), or -1.
int VirtualFolderOf(PCIDLIST_ABSOLUTE pidl);

} // namespace glimmora::shell
