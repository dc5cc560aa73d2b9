// show/mixer_lines.h
//
// The mute switch and the volume fader of a line of mixer 0 (platform/media/mixer.h), found by
// the line's component type, as the player silences the program's output and the Sound
// Recorder sets the microphone's level. Each call looks the line and its control up afresh:
// the mixer keeps the state, nothing is cached here.
#pragma once

#include "platform/media/media.h"
#include "platform/win32/kernel/kernel.h"

// The head of details (cbStruct, the control's id, one channel) for the control of
// controlType on mixer 0's line of componentType; flags are the mixer object flags of the
// control query. FALSE when the line or the control is not there.
BOOL GetMixerControl(
    DWORD flags, DWORD componentType, DWORD controlType, MIXERCONTROLDETAILS* details);
// TRUE when the line's mute switch is on; FALSE when it is off or cannot be read.
BOOL GetMixerMute(DWORD flags, DWORD componentType);
// Sets the line's mute switch (1 for a non-zero mute); nothing when the switch is not there.
void SetMixerMute(DWORD flags, DWORD componentType, BYTE mute);
// The line's volume, 0 to 65535; 0 when it cannot be read.
DWORD GetMixerVolume(DWORD flags, DWORD componentType);
// Sets the line's volume; nothing for a value of 0x10000 or more, or when there is no fader.
void SetMixerVolume(DWORD flags, DWORD componentType, DWORD volume);
