// platform/win32/shell/drop_files.h
//
// Dropped-file lists (CF_HDROP): a global memory block holding a DROPFILES header (20 bytes)
// and, at its pFiles offset, the paths each ending in NUL and the list in a second NUL,
// UTF-8 bytes or (fWide) UTF-16. Such a block may come from another program through the
// clipboard or a drop, so every read is bounded by the block's size: a damaged block gives
// fewer names, never a read past its end.
#pragma once

#include "platform/win32/kernel/kernel.h"

#include <string>
#include <vector>

DECLARE_GLIMMORA_HANDLE(HDROP);

struct DROPFILES {
    DWORD pFiles; // offset of the name list from the start of the block
    POINT pt; // where the drop happened
    BOOL fNC; // pt is in the non-client area
    BOOL fWide; // names are UTF-16
};
using LPDROPFILES = DROPFILES*;

// iFile 0xFFFFFFFF: the number of names. lpszFile null: the length of name iFile without
// its NUL. Else copies up to cch - 1 bytes of it (cut at a character boundary) and a NUL and
// returns the bytes copied. 0 for a name that is not there or a damaged block.
UINT DragQueryFile(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cch);
// The drop point; TRUE when it lies in the client area.
BOOL DragQueryPoint(HDROP hDrop, POINT* ppt);
// Frees the block.
void DragFinish(HDROP hDrop);

#define DragQueryFileA DragQueryFile

namespace glimmora {

// A movable global block in the DROPFILES form with UTF-8 names, or null when out of memory
// or a name is empty. The caller owns it (the clipboard takes it over once set).
HGLOBAL CreateDropFiles(const std::vector<std::string>& paths, POINT pt, BOOL fNC);

} // namespace glimmora
