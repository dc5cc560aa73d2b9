// show/mixer_lines.cpp
//
// Mixer line controls (mixer_lines.h).
#include "show/mixer_lines.h"

// Reads and sets the mute switch or volume fader of a mixer line through the Win32 mixer calls.
// GetMixerControl turns a component type into a line, and the line into a control id, which it
// leaves in the details structure. Each accessor then adds the size and address of its own value
// and makes the get or set call. When the lookup fails, the accessor stops before any value is
// transferred.
BOOL GetMixerControl(
    DWORD flags, DWORD componentType, DWORD controlType, MIXERCONTROLDETAILS* details)
{
    if (!details)
        return FALSE;
    MIXERLINE line {};
    line.cbStruct = sizeof line;
    line.dwComponentType = componentType;
    if (mixerGetLineInfo(nullptr, &line, MIXER_GETLINEINFOF_COMPONENTTYPE) != MMSYSERR_NOERROR)
        return FALSE;
    MIXERCONTROL control {};
    MIXERLINECONTROLS controls {};
    controls.cbStruct = sizeof controls;
    controls.dwLineID = line.dwLineID;
    controls.dwControlType = controlType;
    // The query writes its answer into control, so the count and element size must describe
    // exactly this one structure.
    controls.cControls = 1;
    controls.cbmxctrl = sizeof control;
    controls.pamxctrl = &control;
    if (mixerGetLineControls(nullptr, &controls, MIXER_GETLINECONTROLSF_ONEBYTYPE | flags)
        != MMSYSERR_NOERROR)
        return FALSE;
    details->cbStruct = sizeof *details;
    details->dwControlID = control.dwControlID;
    // One channel means a single value for the whole line: a read needs room for one value only,
    // and a write applies it to every channel alike.
    details->cChannels = 1;
    return TRUE;
}

BOOL GetMixerMute(DWORD flags, DWORD componentType)
{
    MIXERCONTROLDETAILS details {};
    MIXERCONTROLDETAILS_BOOLEAN value {};
    if (!GetMixerControl(flags, componentType, MIXERCONTROL_CONTROLTYPE_MUTE, &details))
        return FALSE;
    details.cbDetails = sizeof value;
    details.paDetails = &value;
    // An unreadable switch and one that is off give the same FALSE, so callers cannot tell them
    // apart.
    return mixerGetControlDetails(nullptr, &details, MIXER_GETCONTROLDETAILSF_VALUE)
        == MMSYSERR_NOERROR
        && value.fValue != 0;
}

void SetMixerMute(DWORD flags, DWORD componentType, BYTE mute)
{
    MIXERCONTROLDETAILS details {};
    MIXERCONTROLDETAILS_BOOLEAN value { mute ? 1 : 0 };
    if (!GetMixerControl(flags, componentType, MIXERCONTROL_CONTROLTYPE_MUTE, &details))
        return;
    details.cbDetails = sizeof value;
    details.paDetails = &value;
    mixerSetControlDetails(nullptr, &details, MIXER_SETCONTROLDETAILSF_VALUE);
}

DWORD GetMixerVolume(DWORD flags, DWORD componentType)
{
    MIXERCONTROLDETAILS details {};
    MIXERCONTROLDETAILS_UNSIGNED value {};
    if (!GetMixerControl(flags, componentType, MIXERCONTROL_CONTROLTYPE_VOLUME, &details))
        return 0;
    details.cbDetails = sizeof value;
    details.paDetails = &value;
    // A result of 0 may mean a fader at the bottom or a failed read.
    return mixerGetControlDetails(nullptr, &details, MIXER_GETCONTROLDETAILSF_VALUE)
            == MMSYSERR_NOERROR
        ? value.dwValue
        : 0;
}

void SetMixerVolume(DWORD flags, DWORD componentType, DWORD volume)
{
    MIXERCONTROLDETAILS details {};
    MIXERCONTROLDETAILS_UNSIGNED value { volume };
    // The range is tested before the lookup, so 65536 is dropped without asking the mixer, while
    // 65535 still passes.
    if (volume >= 0x10000
        || !GetMixerControl(flags, componentType, MIXERCONTROL_CONTROLTYPE_VOLUME, &details))
        return;
    details.cbDetails = sizeof value;
    details.paDetails = &value;
    mixerSetControlDetails(nullptr, &details, MIXER_SETCONTROLDETAILSF_VALUE);
}
