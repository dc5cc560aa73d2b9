// imagefile/kit_guards.h
//
// Kit loads that never let an exception out: each passes the calling thread's page (see
// kit_page.h) and turns anything thrown into kResultException.
#pragma once

#include "imagefile/kit_results.h"
#include "platform/imaging/kit.h"
#include "platform/imaging/kit_file_source.h"
#include "platform/win32/kernel/kernel.h"

// The kit's result, or -8191 when the call threw.
int GuardedLoadFile(LPCTSTR path, KitBitmap* bitmap, int bits, int order, DWORD flags,
    KitLoadCallback callback, void* callbackData, const KitLoadOptions* options = nullptr);
int GuardedLoadFilePlain(LPCTSTR path, KitBitmap* bitmap, int bits, int order);
// The same through a file opened before (a descriptor's source): nothing is opened again.
int GuardedLoadSource(KitFileSource& source, KitBitmap* bitmap, int bits, int order,
    KitLoadCallback callback, void* callbackData, const KitLoadOptions* options = nullptr);
int GuardedLoadSourcePlain(KitFileSource& source, KitBitmap* bitmap, int bits, int order,
    const KitLoadOptions* options = nullptr);
int GuardedLoadMemory(const BYTE* buffer, KitBitmap* bitmap, int bits, int order, DWORD flags,
    KitLoadCallback callback, void* callbackData, size_t length);
int GuardedLoadFileAtOffset(HANDLE file, LONGLONG offset, DWORD length, KitBitmap* bitmap, int bits,
    int order, DWORD flags, KitLoadCallback callback, void* callbackData);
