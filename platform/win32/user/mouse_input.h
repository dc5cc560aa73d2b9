// platform/win32/user/mouse_input.h
//
// Mouse settings of the window layer.
#pragma once

#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/message_queue.h"

// The longest time between two presses of a button that make a double click, in ms.
UINT GetDoubleClickTime();

// After a press of the left button at pt (screen coordinates): TRUE once the mouse leaves
// the SM_CXDRAG x SM_CYDRAG square around it with the button held (a drag begins), FALSE when
// the button comes up first or Esc is pressed. The mouse messages meanwhile are taken from
// the queue; other messages are served. Headless, with nothing more queued, no drag can
// come: FALSE.
BOOL DragDetect(HWND hwnd, POINT pt);

// --- Mouse tracking ----------------------------------------------------------------------
// A window asks to hear when the pointer leaves it (WM_MOUSELEAVE, or WM_NCMOUSELEAVE for
// its frame with TME_NONCLIENT) or rests over it for the hover time (WM_MOUSEHOVER with the
// client point). Each request is good for one notice: a window asks again, typically on its
// next WM_MOUSEMOVE. The pointer is taken to have left when a mouse message of another
// window (or of the frame, for client tracking) is taken from the queue.
#define WM_MOUSEHOVER 0x02A1u
#define WM_NCMOUSEHOVER 0x02A0u
#define WM_NCMOUSELEAVE 0x02A2u
#define TME_HOVER 0x00000001u
#define TME_LEAVE 0x00000002u
#define TME_NONCLIENT 0x00000010u
#define TME_QUERY 0x40000000u
#define TME_CANCEL 0x80000000u
#define HOVER_DEFAULT 0xFFFFFFFFu

struct TRACKMOUSEEVENT {
    DWORD cbSize;
    DWORD dwFlags;
    HWND hwndTrack;
    DWORD dwHoverTime; // ms; HOVER_DEFAULT: the system's (400)
};
using LPTRACKMOUSEEVENT = TRACKMOUSEEVENT*;

// FALSE with ERROR_INVALID_PARAMETER for a bad record, ERROR_INVALID_WINDOW_HANDLE for a
// window that is not the calling thread's. With TME_LEAVE for a window the pointer is not
// over, WM_MOUSELEAVE is posted at once. TME_QUERY fills the record with what is tracked.
BOOL TrackMouseEvent(LPTRACKMOUSEEVENT lpEventTrack);
#define _TrackMouseEvent TrackMouseEvent

namespace glimmora::user {
// Used by the queue as it hands out a mouse message: notes where the pointer is now.
void NoteMouseMessage(const MSG& msg);
} // namespace glimmora::user
