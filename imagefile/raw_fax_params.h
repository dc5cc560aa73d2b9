// imagefile/raw_fax_params.h
//
// The raw fax parameter cache: what the kit needs to read a headerless CCITT file, kept per
// path (compared without case) when such a file is saved, and the path each thread is
// loading, so the kit's question during a load is answered for the right file.
#pragma once

#include "platform/imaging/kit.h"
#include "platform/win32/kernel/kernel.h"

// What the kit needs to read a headerless CCITT file (codes 66, 67, 68).
struct RawFaxParams {
    DWORD words[8]; // format, width, height, 1, x resolution, y resolution, 0, 1
};

HRESULT RememberRawFaxParams(LPCTSTR path, DWORD format, const KitBitmap* bitmap);
HRESULT RenameRawFaxParams(LPCTSTR oldPath, LPCTSTR newPath);
HRESULT SetRawFaxLoadPath(LPCTSTR path);
// The kit's question for the calling thread's current path; always 1 (words untouched when
// nothing is remembered).
int SupplyRawFaxParams(void* kitArgument, RawFaxParams* out);
