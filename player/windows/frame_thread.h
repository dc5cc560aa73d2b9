// player/windows/frame_thread.h
//
// IFrameThread: how the master waits for the end of a player frame's user-interface thread.
// The frame hands it to the master when its thread has started and again when the thread
// ends; the master calls it from the main thread.
#pragma once

#include "platform/ole/com_ptr.h"
#include "platform/ole/unknown.h"
#include "platform/win32/kernel/kernel.h"

extern const IID IID_IFrameThread; // {00A51032-B592-4637-8582-07F9A0FA9AD0}

struct IFrameThread : IUnknown {
    // Waits for the thread with the time-out, then closes its handle whatever the wait gave;
    // the wait's result, or WAIT_FAILED at once when there is no thread handle (never
    // started, or already waited for).
    STDMETHOD_(DWORD, WaitForThread)(DWORD milliseconds) PURE;

protected:
    ~IFrameThread() = default;
};

template <> inline constexpr const IID* kInterfaceId<IFrameThread> = &IID_IFrameThread;
