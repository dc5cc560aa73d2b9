// player/engine/player_helpers.cpp
//
// File times and sizes as text, and trimming. The dates come from the core's locale-aware
// formatter, so the player and the album program show the same dates.
#include "player/engine/player_helpers.h"

#include "core/display_texts.h"

#include <cstring>

void FormatFileTime(const FILETIME* time, DWORD flags, CString& text)
{
    if (!time)
        return;
    const DWORD local = (flags & PFT_LOCAL) ? FTT_LOCAL : 0;
    if (flags & (PFT_SHORTDATE | PFT_LONGDATE)) {
        const DWORD kind = (flags & PFT_LONGDATE) ? (FTT_DATE | FTT_LONGDATE) : FTT_DATE;
        CString date = FormatFileTimeText(*time, kind | local);
        if (date.IsEmpty())
            return;
        text = date;
    }
    if (flags & PFT_TIME) {
        CString clock = FormatFileTimeText(
            *time, FTT_TIME | local | ((flags & PFT_SECONDS) ? FTT_SECONDS : 0));
        if (clock.IsEmpty())
            return;
        if (!text.IsEmpty())
            text += ' ';
        text += clock;
    }
}

void FormatFileSize(ULONGLONG count, BYTE exact, CString& text)
{
    if (exact)
        text.Format("%llu", static_cast<unsigned long long>(count));
    else if (count < 1024)
        text.Format("%u bytes", static_cast<unsigned>(count));
    else if (count < 1048576)
        text.Format("%.1f KB", static_cast<double>(count) / 1024.0);
    else
        text.Format("%.1f MB", static_cast<double>(count) / 1048576.0);
}

void TrimChars(CString& text, BOOL fromStart, LPCSTR set)
{
    if (!set || !*set)
        return;
    if (fromStart)
        text.TrimLeft(set);
    else
        text.TrimRight(set);
}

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
    controls.cControls = 1;
    controls.cbmxctrl = sizeof control;
    controls.pamxctrl = &control;
    if (mixerGetLineControls(nullptr, &controls, MIXER_GETLINECONTROLSF_ONEBYTYPE | flags)
        != MMSYSERR_NOERROR)
        return FALSE;
    details->cbStruct = sizeof *details;
    details->dwControlID = control.dwControlID;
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
