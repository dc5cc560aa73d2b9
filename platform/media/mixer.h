// platform/media/mixer.h
//
// The audio mixer calls as the product makes them, over the program's own sound: one mixer
// (device 0, also reached as wave-out or wave-in device 0) with two destination lines:
//   0 the speakers (MIXERLINE_COMPONENTTYPE_DST_SPEAKERS), carrying a mute switch and a volume
//     fader that act on every playback of this layer, the ones that play and the ones opened
//     later (GStreamer's volume and mute of each playback), so muting silences all of the
//     program's sound and unmuting gives it back at its volume;
//   1 the recording (MIXERLINE_COMPONENTTYPE_DST_WAVEIN), without controls, whose one source
//     line is the microphone (MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE): its mute and volume are
//     the level at which the recordings of sound_capture.h take the sound input, the ones
//     running and the ones started later.
// Other programs' sound, the machine's master volume and the sound card's own input gain are
// not this mixer's. The state is the process's: it starts unmuted at full volume, which takes
// the sound as the source gives it.
//
// A mixer opened with CALLBACK_WINDOW is told of every change of a control, whoever made it,
// by MM_MIXM_CONTROL_CHANGE posted to its window: wParam the mixer handle, lParam the id of the
// control that changed. A change that leaves the value as it was tells no one.
//
// Lines and controls asked for that the mixer does not have (a line of another kind, a
// control type other than mute and volume) are MIXERR_INVALLINE or MIXERR_INVALCONTROL. Any
// thread may call; the calls are serialised inside.
#pragma once

#include "platform/win32/kernel/kernel.h"

DECLARE_GLIMMORA_HANDLE(HMIXER);
DECLARE_GLIMMORA_HANDLE(HMIXEROBJ);
using MMRESULT = UINT;

// Results.
#define MMSYSERR_NOERROR 0u
#define MMSYSERR_BADDEVICEID 2u
#define MMSYSERR_INVALHANDLE 5u
#define MMSYSERR_INVALFLAG 10u
#define MMSYSERR_INVALPARAM 11u
#define MIXERR_BASE 1024u
#define MIXERR_INVALLINE (MIXERR_BASE + 0)
#define MIXERR_INVALCONTROL (MIXERR_BASE + 1)
#define MIXERR_INVALVALUE (MIXERR_BASE + 2)

// Messages.
#define MM_MIXM_LINE_CHANGE 0x03D0u
#define MM_MIXM_CONTROL_CHANGE 0x03D1u

// mixerOpen callback kinds.
#define CALLBACK_NULL 0x00000000u
#define CALLBACK_WINDOW 0x00010000u
#define CALLBACK_TYPEMASK 0x00070000u

// What hmxobj names: a mixer device id, or a handle mixerOpen gave.
#define MIXER_OBJECTF_HANDLE 0x80000000u
#define MIXER_OBJECTF_MIXER 0x00000000u
#define MIXER_OBJECTF_HMIXER (MIXER_OBJECTF_HANDLE | MIXER_OBJECTF_MIXER)
#define MIXER_OBJECTF_WAVEOUT 0x10000000u
#define MIXER_OBJECTF_WAVEIN 0x20000000u
#define MIXER_OBJECTF_TYPEMASK 0xF0000000u

// mixerGetLineInfo queries.
#define MIXER_GETLINEINFOF_DESTINATION 0x00000000u
#define MIXER_GETLINEINFOF_SOURCE 0x00000001u
#define MIXER_GETLINEINFOF_LINEID 0x00000002u
#define MIXER_GETLINEINFOF_COMPONENTTYPE 0x00000003u
#define MIXER_GETLINEINFOF_TARGETTYPE 0x00000004u
#define MIXER_GETLINEINFOF_QUERYMASK 0x0000000Fu

// mixerGetLineControls queries.
#define MIXER_GETLINECONTROLSF_ALL 0x00000000u
#define MIXER_GETLINECONTROLSF_ONEBYID 0x00000001u
#define MIXER_GETLINECONTROLSF_ONEBYTYPE 0x00000002u
#define MIXER_GETLINECONTROLSF_QUERYMASK 0x0000000Fu

// mixerGetControlDetails and mixerSetControlDetails queries.
#define MIXER_GETCONTROLDETAILSF_VALUE 0x00000000u
#define MIXER_GETCONTROLDETAILSF_LISTTEXT 0x00000001u
#define MIXER_GETCONTROLDETAILSF_QUERYMASK 0x0000000Fu
#define MIXER_SETCONTROLDETAILSF_VALUE 0x00000000u
#define MIXER_SETCONTROLDETAILSF_CUSTOM 0x00000001u
#define MIXER_SETCONTROLDETAILSF_QUERYMASK 0x0000000Fu

// Line kinds and flags.
#define MIXERLINE_LINEF_ACTIVE 0x00000001u
#define MIXERLINE_LINEF_SOURCE 0x80000000u
#define MIXERLINE_COMPONENTTYPE_DST_FIRST 0x00000000u
#define MIXERLINE_COMPONENTTYPE_DST_SPEAKERS (MIXERLINE_COMPONENTTYPE_DST_FIRST + 4)
#define MIXERLINE_COMPONENTTYPE_DST_WAVEIN (MIXERLINE_COMPONENTTYPE_DST_FIRST + 7)
#define MIXERLINE_COMPONENTTYPE_SRC_FIRST 0x00001000u
#define MIXERLINE_COMPONENTTYPE_SRC_LINE (MIXERLINE_COMPONENTTYPE_SRC_FIRST + 2)
#define MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE (MIXERLINE_COMPONENTTYPE_SRC_FIRST + 3)
#define MIXERLINE_TARGETTYPE_WAVEOUT 1u
#define MIXERLINE_TARGETTYPE_WAVEIN 2u

// Control kinds.
#define MIXERCONTROL_CONTROLF_UNIFORM 0x00000001u
#define MIXERCONTROL_CONTROLTYPE_MUTE 0x20010002u
#define MIXERCONTROL_CONTROLTYPE_VOLUME 0x50030001u

#define MIXER_SHORT_NAME_CHARS 16
#define MIXER_LONG_NAME_CHARS 64
#define MAXPNAMELEN 32

struct MIXERLINEA {
    DWORD cbStruct;
    DWORD dwDestination;
    DWORD dwSource;
    DWORD dwLineID;
    DWORD fdwLine;
    DWORD_PTR dwUser;
    DWORD dwComponentType;
    DWORD cChannels;
    DWORD cConnections;
    DWORD cControls;
    CHAR szShortName[MIXER_SHORT_NAME_CHARS];
    CHAR szName[MIXER_LONG_NAME_CHARS];
    struct {
        DWORD dwType;
        DWORD dwDeviceID;
        WORD wMid;
        WORD wPid;
        UINT vDriverVersion;
        CHAR szPname[MAXPNAMELEN];
    } Target;
};
using MIXERLINE = MIXERLINEA;

struct MIXERCONTROLA {
    DWORD cbStruct;
    DWORD dwControlID;
    DWORD dwControlType;
    DWORD fdwControl;
    DWORD cMultipleItems;
    CHAR szShortName[MIXER_SHORT_NAME_CHARS];
    CHAR szName[MIXER_LONG_NAME_CHARS];
    union {
        struct {
            LONG lMinimum;
            LONG lMaximum;
        };
        struct {
            DWORD dwMinimum;
            DWORD dwMaximum;
        };
        DWORD dwReserved[6];
    } Bounds;
    union {
        DWORD cSteps;
        DWORD cbCustomData;
        DWORD dwReserved[6];
    } Metrics;
};
using MIXERCONTROL = MIXERCONTROLA;

struct MIXERLINECONTROLSA {
    DWORD cbStruct;
    DWORD dwLineID;
    union {
        DWORD dwControlID;
        DWORD dwControlType;
    };
    DWORD cControls;
    DWORD cbmxctrl;
    MIXERCONTROLA* pamxctrl;
};
using MIXERLINECONTROLS = MIXERLINECONTROLSA;

struct MIXERCONTROLDETAILS {
    DWORD cbStruct;
    DWORD dwControlID;
    DWORD cChannels;
    union {
        HWND hwndOwner;
        DWORD cMultipleItems;
    };
    DWORD cbDetails;
    void* paDetails;
};

struct MIXERCONTROLDETAILS_BOOLEAN {
    LONG fValue;
};
struct MIXERCONTROLDETAILS_UNSIGNED {
    DWORD dwValue;
};

// 1: the program's own mixer.
UINT mixerGetNumDevs();
// fdwOpen CALLBACK_WINDOW with dwCallback the window, or CALLBACK_NULL. MMSYSERR_BADDEVICEID
// for a mixer other than 0, MMSYSERR_INVALHANDLE for a window that does not exist.
MMRESULT mixerOpen(
    HMIXER* phmx, UINT uMxId, DWORD_PTR dwCallback, DWORD_PTR dwInstance, DWORD fdwOpen);
MMRESULT mixerClose(HMIXER hmx);
MMRESULT mixerGetLineInfo(HMIXEROBJ hmxobj, MIXERLINEA* pmxl, DWORD fdwInfo);
MMRESULT mixerGetLineControls(HMIXEROBJ hmxobj, MIXERLINECONTROLSA* pmxlc, DWORD fdwControls);
// One channel (a uniform control); paDetails one MIXERCONTROLDETAILS_BOOLEAN for the mute,
// one MIXERCONTROLDETAILS_UNSIGNED (0 to 65535) for the volume.
MMRESULT mixerGetControlDetails(HMIXEROBJ hmxobj, MIXERCONTROLDETAILS* pmxcd, DWORD fdwDetails);
MMRESULT mixerSetControlDetails(HMIXEROBJ hmxobj, MIXERCONTROLDETAILS* pmxcd, DWORD fdwDetails);
#define mixerGetLineInfoA mixerGetLineInfo
#define mixerGetLineControlsA mixerGetLineControls
#define mixerGetControlDetailsA mixerGetControlDetails
