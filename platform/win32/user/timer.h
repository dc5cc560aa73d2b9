// platform/win32/user/timer.h
//
// Timers of a thread's queue. A due timer yields one WM_TIMER (never several piled up),
// handed out only when no other message is waiting; DispatchMessage calls the TIMERPROC when
// one was given instead of the window procedure.
#pragma once

#include "platform/win32/user/user_types.h"

#define USER_TIMER_MINIMUM 0x0000000Au
#define USER_TIMER_MAXIMUM 0x7FFFFFFFu

// With a window: (re)starts timer nIDEvent of that window (owned by the caller's thread or
// not: the timer fires in the window's thread) and returns nIDEvent. Without one: makes a
// thread timer of the calling thread and returns its new id (nIDEvent names an existing
// thread timer to restart). 0 when the window does not exist. Intervals below
// USER_TIMER_MINIMUM are raised to it.
UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc);
// Stops the timer and drops its pending WM_TIMER; FALSE when there is no such timer.
BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent);
