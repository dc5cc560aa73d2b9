// platform/win32/user/accelerator.h
//
// Keyboard accelerators: tables of key combinations that become WM_COMMAND, made from an
// array of ACCEL or from a module's resource table keyed by id, and TranslateAccelerator,
// which a message loop calls before TranslateMessage.
#pragma once

#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/user_types.h"

#include <cstddef>

#define FVIRTKEY 0x01
#define FNOINVERT 0x02
#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10

struct ACCEL {
    BYTE fVirt; // FVIRTKEY: key is a virtual key, with FSHIFT/FCONTROL/FALT; else a character
    WORD key;
    WORD cmd;
};
using LPACCEL = ACCEL*;

// A table of cAccel entries (null and ERROR_INVALID_PARAMETER for none or a null array).
HACCEL CreateAcceleratorTable(const ACCEL* paccel, int cAccel);
#define CreateAcceleratorTableA CreateAcceleratorTable
BOOL DestroyAcceleratorTable(HACCEL hAccel);
// Copies up to cAccelEntries entries; with a null array, returns how many there are.
int CopyAcceleratorTable(HACCEL hAccelSrc, LPACCEL lpAccelDst, int cAccelEntries);
#define CopyAcceleratorTableA CopyAcceleratorTable
// The table a module registered under that id (its own first, then any module's); a table
// loaded twice is the same handle, as resources are. Null when there is none.
HACCEL LoadAccelerators(HINSTANCE hInstance, LPCSTR lpTableName);
#define LoadAcceleratorsA LoadAccelerators

// For a key message matching an entry, sends WM_COMMAND (high word 1, the command in the
// low word) to hWnd and returns TRUE; the message is then not to be translated or
// dispatched. A disabled hWnd gets no command, but the key is still taken (TRUE), as on
// the platform.
int TranslateAccelerator(HWND hWnd, HACCEL hAccTable, LPMSG lpMsg);
#define TranslateAcceleratorA TranslateAccelerator

namespace glimmora::user {

// One row of a module's accelerator resources: the id and its entries.
struct AcceleratorResource {
    UINT id;
    const ACCEL* entries;
    int count;
};
BOOL RegisterAcceleratorResources(HINSTANCE module, const AcceleratorResource* rows, size_t count);

} // namespace glimmora::user
