// core/imaging_progress.h
//
// Per-thread routing of the imaging kit's progress reports. The library runs long image work
// on many threads at once, each with its own progress display: a thread registers its
// callback, and the router forwards every report made on that thread to it, mapped into the
// thread's range. A registered thread's kit status callback points at the router; the loads
// of threads without a registration go on unheard.
#pragma once

#include "platform/win32/kernel/kernel.h"

// (mapped value, user data) -> 1 to go on.
using ImagingProgressCallback = int (*)(int value, DWORD userData);

// FALSE for a null callback, or when the thread is registered already and replace is FALSE.
// A new registration has the range 0..100.
BOOL RegisterImagingProgress(ImagingProgressCallback callback, DWORD userData, BOOL replace);
// FALSE when the calling thread has no registration.
BOOL UnregisterImagingProgress();
BOOL SetImagingProgressRange(int minimum, int maximum);
BOOL HasImagingProgress();
// The calling thread's callback with ((max - min) * percent + 50) / 100 + min, under the
// router's lock; -100 for a thread without a registration.
int ReportImagingProgress(int percent);
