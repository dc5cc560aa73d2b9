// platform/media/mci.h
//
// The Media Control Interface as the product drives it through the command-message form:
// open a file (the device chosen by the file's extension), play with an end notice to a
// window, pause, stop, seek, ask mode, length and position in milliseconds, the source size
// of a movie, a product text, and draw the current movie frame into a device context; close.
// Every device is a GStreamer playback of the file (media_stream.h inside the layer).
//
// An end notice is MM_MCINOTIFY posted to the window given as dwCallback, wParam one of the
// MCI_NOTIFY_* results, lParam the device id. A play asked with MCI_NOTIFY gives exactly one
// notice: successful at the end of the media, aborted when a stop, a seek or the close ends
// it, superseded when another play takes its place, failure when the playback fails.
#pragma once

#include "platform/win32/kernel/kernel.h"

using MCIERROR = DWORD;
using MCIDEVICEID = UINT;

// Messages.
#define MM_MCINOTIFY 0x03B9u

// Notice results (wParam of MM_MCINOTIFY).
#define MCI_NOTIFY_SUCCESSFUL 0x0001u
#define MCI_NOTIFY_SUPERSEDED 0x0002u
#define MCI_NOTIFY_ABORTED 0x0004u
#define MCI_NOTIFY_FAILURE 0x0008u

// Commands.
#define MCI_OPEN 0x0803u
#define MCI_CLOSE 0x0804u
#define MCI_PLAY 0x0806u
#define MCI_SEEK 0x0807u
#define MCI_STOP 0x0808u
#define MCI_PAUSE 0x0809u
#define MCI_INFO 0x080Au
#define MCI_SET 0x080Du
#define MCI_STATUS 0x0814u
#define MCI_WHERE 0x0843u
#define MCI_UPDATE 0x0854u
#define MCI_RESUME 0x0855u

// Flags every command takes.
#define MCI_NOTIFY 0x00000001u
#define MCI_WAIT 0x00000002u
#define MCI_FROM 0x00000004u
#define MCI_TO 0x00000008u

// MCI_OPEN.
#define MCI_OPEN_SHAREABLE 0x00000100u
#define MCI_OPEN_ELEMENT 0x00000200u
#define MCI_OPEN_ALIAS 0x00000400u
#define MCI_OPEN_TYPE_ID 0x00001000u
#define MCI_OPEN_TYPE 0x00002000u

// MCI_SEEK.
#define MCI_SEEK_TO_START 0x00000100u
#define MCI_SEEK_TO_END 0x00000200u

// MCI_STATUS and its items.
#define MCI_STATUS_ITEM 0x00000100u
#define MCI_STATUS_LENGTH 0x00000001u
#define MCI_STATUS_POSITION 0x00000002u
#define MCI_STATUS_MODE 0x00000004u
#define MCI_STATUS_TIME_FORMAT 0x00000006u
#define MCI_STATUS_READY 0x00000007u

// Modes MCI_STATUS_MODE answers.
#define MCI_MODE_NOT_READY 524u
#define MCI_MODE_STOP 525u
#define MCI_MODE_PLAY 526u
#define MCI_MODE_RECORD 527u
#define MCI_MODE_SEEK 528u
#define MCI_MODE_PAUSE 529u
#define MCI_MODE_OPEN 530u

// MCI_SET.
#define MCI_SET_TIME_FORMAT 0x00000400u
#define MCI_FORMAT_MILLISECONDS 0u

// MCI_INFO.
#define MCI_INFO_PRODUCT 0x00000100u
#define MCI_INFO_FILE 0x00000200u

// MCI_WHERE and MCI_UPDATE of the digital-video devices.
#define MCI_DGV_RECT 0x00010000u
#define MCI_DGV_UPDATE_HDC 0x00020000u
#define MCI_DGV_WHERE_SOURCE 0x00020000u

// Errors (0 is success).
#define MCIERR_BASE 256u
#define MCIERR_INVALID_DEVICE_ID (MCIERR_BASE + 1)
#define MCIERR_UNRECOGNIZED_COMMAND (MCIERR_BASE + 5)
#define MCIERR_HARDWARE (MCIERR_BASE + 6)
#define MCIERR_CANNOT_LOAD_DRIVER (MCIERR_BASE + 10)
#define MCIERR_PARAM_OVERFLOW (MCIERR_BASE + 12)
#define MCIERR_MISSING_PARAMETER (MCIERR_BASE + 17)
#define MCIERR_UNSUPPORTED_FUNCTION (MCIERR_BASE + 18)
#define MCIERR_FILE_NOT_FOUND (MCIERR_BASE + 19)
#define MCIERR_INTERNAL (MCIERR_BASE + 21)
#define MCIERR_OUTOFRANGE (MCIERR_BASE + 26)
#define MCIERR_FLAGS_NOT_COMPATIBLE (MCIERR_BASE + 28)
#define MCIERR_BAD_TIME_FORMAT (MCIERR_BASE + 37)
#define MCIERR_INVALID_FILE (MCIERR_BASE + 40)
#define MCIERR_NULL_PARAMETER_BLOCK (MCIERR_BASE + 41)

// Parameter blocks; each begins with the window that receives the command's notice.
struct MCI_GENERIC_PARMS {
    DWORD_PTR dwCallback;
};
struct MCI_OPEN_PARMSA {
    DWORD_PTR dwCallback;
    MCIDEVICEID wDeviceID; // out
    LPCSTR lpstrDeviceType;
    LPCSTR lpstrElementName;
    LPCSTR lpstrAlias;
};
using MCI_OPEN_PARMS = MCI_OPEN_PARMSA;
struct MCI_PLAY_PARMS {
    DWORD_PTR dwCallback;
    DWORD dwFrom;
    DWORD dwTo;
};
struct MCI_SEEK_PARMS {
    DWORD_PTR dwCallback;
    DWORD dwTo;
};
struct MCI_STATUS_PARMS {
    DWORD_PTR dwCallback;
    DWORD_PTR dwReturn; // out
    DWORD dwItem;
    DWORD dwTrack;
};
struct MCI_SET_PARMS {
    DWORD_PTR dwCallback;
    DWORD dwTimeFormat;
    DWORD dwAudio;
};
struct MCI_INFO_PARMSA {
    DWORD_PTR dwCallback;
    LPSTR lpstrReturn;
    DWORD dwRetSize; // characters, the terminating zero included
};
using MCI_INFO_PARMS = MCI_INFO_PARMSA;
struct MCI_DGV_RECT_PARMS {
    DWORD_PTR dwCallback;
    RECT rc;
};
struct MCI_DGV_UPDATE_PARMS {
    DWORD_PTR dwCallback;
    RECT rc;
    HDC hDC;
};

// dwParam is the command's parameter block (a pointer), fdwCommand its flags. A device is
// driven from one thread at a time (its owner's); its notices may be posted from any.
MCIERROR mciSendCommand(MCIDEVICEID IDDevice, UINT uMsg, DWORD_PTR fdwCommand, DWORD_PTR dwParam);
#define mciSendCommandA mciSendCommand
