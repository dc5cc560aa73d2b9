// imagefile/out_of_process_loading.h
//
// Fax documents (AWD) are decoded by the file loader program, KdFLoad, beside this library,
// in a process of its own: a damaged file that makes the decoder fault ends that process,
// not the program. A file the loader decoded cleanly is remembered (with its time and size)
// and loaded in-process from then on. A loader that does not end in time is killed.
#pragma once

#include "platform/imaging/kit.h"
#include "platform/win32/kernel/kernel.h"

// How long a load may take before the loader is killed.
inline constexpr DWORD kFileLoaderTimeout = 30000;

// 1 success; -13 for an empty path, no bitmap or a path longer than the request holds; -1
// when the shared block fails; 0 when the loader could not be started, ended with a non-zero
// exit code, was killed after the time-out or reported an exception; else the kit's code for
// taking the reply's DIB. The bitmap carries the width, height and depth of the file's
// information (the block is sized by them).
int LoadAwdOutOfProcess(LPCTSTR path, KitBitmap* bitmap);

// The same with the loader program, the time-out and, when asked, the loader's exit code
// (LoaderExitCode of the process's; kLoaderDone when it did not run).
int LoadThroughFileLoader(
    LPCTSTR loader, LPCTSTR path, KitBitmap* bitmap, DWORD timeout, int* loaderExit);

// The page of an AWD file's display order (1-based; 0 counts as 1) as the number of its
// document in the file's own order; the given page when anything is missing or damaged.
int MapAwdDisplayPage(LPCTSTR path, int page);

// Files that once loaded cleanly out of process, by path; an entry holds while the file's
// last-write time and the low word of its size are unchanged.
class InProcessLoadList {
public:
    static BOOL Contains(LPCTSTR path);
    static void Add(LPCTSTR path);
    static void Clear();
};
