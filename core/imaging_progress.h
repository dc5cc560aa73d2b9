// core/imaging_progress.h
//
// Progress routing for the imaging kit. The kit reports the progress of a long operation
// through one process-wide status callback, while the library runs such operations in many
// threads at once, each with its own progress display. Each thread registers a callback of its
// own; while any thread is registered the kit's callback points at the router, which forwards
// each report to the callback of the thread the kit reports on, mapped into that thread's
// range. Every registration and every callback runs under one lock, so a callback must not
// wait for another thread that reports progress.
#pragma once

#include "platform/win32/kernel/win_base.h"

// A thread's callback: the mapped value and the thread's user data; its result goes back to
// the kit.
using ImagingProgressCallback = int (*)(int value, DWORD userData);

// The kit's status callback (a percentage from 0 to 100; a negative answer asks it to stop).
using KitStatusCallback = int (*)(int percent);

// FALSE for a null callback, or when the thread is registered and replace is FALSE.
BOOL RegisterImagingProgress(ImagingProgressCallback callback, DWORD userData, BOOL replace);
// FALSE when the thread has no entry; the last one out gives the kit its callback back.
BOOL UnregisterImagingProgress();
BOOL SetImagingProgressRange(int min, int max);
BOOL HasImagingProgress();
// The router: -100 for a thread without an entry, else the thread's callback's answer.
int ReportImagingProgress(int percent);

// The kit's callback setter: returns the callback it replaces. The imaging kit of this system
// keeps the one process-wide pointer here until its own layer takes it over.
KitStatusCallback SetKitStatusCallback(KitStatusCallback callback);
KitStatusCallback GetKitStatusCallback();
