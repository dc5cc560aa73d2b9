// platform/media/mixer.cpp
//
// The program's mixer (see mixer.h): the speakers line's two controls kept for the process,
// handed to the playbacks as their output level, and the open handles told of each change.
#include "platform/media/mixer.h"

#include "platform/media/internal/media_stream.h"
#include "platform/win32/user/user.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace {

constexpr DWORD kSpeakersLineId = 0xFFFF0000u;
constexpr DWORD kMuteControlId = 1;
constexpr DWORD kVolumeControlId = 2;
constexpr DWORD kVolumeMaximum = 0xFFFFu;

struct Mixer {
    std::mutex lock; // guards everything here
    bool muted = false;
    DWORD volume = kVolumeMaximum;
    std::map<std::uintptr_t, HWND> open; // handle value -> the window told of changes, or null
    std::uintptr_t lastHandle = 0;
};

Mixer& TheMixer()
{
    static auto* mixer = new Mixer;
    return *mixer;
}

template <typename T> void CopyName(T& to, const char* from)
{
    std::strncpy(to, from, sizeof to - 1);
    to[sizeof to - 1] = '\0';
}

// The mixer hmxobj names under flags: MMSYSERR_NOERROR when it is this one.
MMRESULT Resolve(HMIXEROBJ hmxobj, DWORD flags)
{
    const auto value = reinterpret_cast<std::uintptr_t>(hmxobj);
    switch (flags & MIXER_OBJECTF_TYPEMASK) {
    case MIXER_OBJECTF_HMIXER: {
        Mixer& mixer = TheMixer();
        std::lock_guard<std::mutex> lock(mixer.lock);
        return mixer.open.count(value) ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
    }
    case MIXER_OBJECTF_MIXER:
    case MIXER_OBJECTF_WAVEOUT: // the program's one output is mixed here
        return value == 0 ? MMSYSERR_NOERROR : MMSYSERR_BADDEVICEID;
    default: // no recording, no other device kinds
        return MMSYSERR_BADDEVICEID;
    }
}

void FillLine(MIXERLINEA& line)
{
    const DWORD size = line.cbStruct;
    std::memset(&line, 0, sizeof line);
    line.cbStruct = size;
    line.dwLineID = kSpeakersLineId;
    line.fdwLine = MIXERLINE_LINEF_ACTIVE;
    line.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
    line.cChannels = 1;
    line.cControls = 2;
    CopyName(line.szShortName, "Speakers");
    CopyName(line.szName, "Speakers");
    line.Target.dwType = MIXERLINE_TARGETTYPE_WAVEOUT;
    CopyName(line.Target.szPname, "Program output");
}

bool FillControl(DWORD id, MIXERCONTROLA& control)
{
    if (id != kMuteControlId && id != kVolumeControlId)
        return false;
    const bool mute = id == kMuteControlId;
    std::memset(&control, 0, sizeof control);
    control.cbStruct = sizeof control;
    control.dwControlID = id;
    control.dwControlType = mute ? MIXERCONTROL_CONTROLTYPE_MUTE : MIXERCONTROL_CONTROLTYPE_VOLUME;
    control.fdwControl = MIXERCONTROL_CONTROLF_UNIFORM;
    CopyName(control.szShortName, mute ? "Mute" : "Volume");
    CopyName(control.szName, mute ? "Mute" : "Volume");
    control.Bounds.dwMinimum = 0;
    control.Bounds.dwMaximum = mute ? 1 : kVolumeMaximum;
    control.Metrics.cSteps = mute ? 0 : kVolumeMaximum;
    return true;
}

// The checks both detail calls share: one channel, one 4-byte value of a known control.
MMRESULT CheckDetails(HMIXEROBJ hmxobj, const MIXERCONTROLDETAILS* details, DWORD flags)
{
    if (!details || details->cbStruct != sizeof *details)
        return MMSYSERR_INVALPARAM;
    if (const MMRESULT r = Resolve(hmxobj, flags); r != MMSYSERR_NOERROR)
        return r;
    if ((flags & MIXER_GETCONTROLDETAILSF_QUERYMASK) != MIXER_GETCONTROLDETAILSF_VALUE)
        return MMSYSERR_INVALFLAG;
    if (details->dwControlID != kMuteControlId && details->dwControlID != kVolumeControlId)
        return MIXERR_INVALCONTROL;
    if (details->cChannels != 1 || details->cMultipleItems != 0 || details->cbDetails != 4
        || !details->paDetails)
        return MMSYSERR_INVALPARAM;
    return MMSYSERR_NOERROR;
}

} // namespace

UINT mixerGetNumDevs()
{
    return 1;
}

MMRESULT mixerOpen(
    HMIXER* phmx, UINT uMxId, DWORD_PTR dwCallback, DWORD_PTR dwInstance, DWORD fdwOpen)
{
    (void)dwInstance; // only a callback function would receive it
    if (!phmx)
        return MMSYSERR_INVALPARAM;
    *phmx = nullptr;
    if (const MMRESULT r = Resolve(reinterpret_cast<HMIXEROBJ>(static_cast<std::uintptr_t>(uMxId)),
            fdwOpen & ~MIXER_OBJECTF_HANDLE);
        r != MMSYSERR_NOERROR)
        return r;
    HWND window = nullptr;
    switch (fdwOpen & CALLBACK_TYPEMASK) {
    case CALLBACK_NULL:
        break;
    case CALLBACK_WINDOW:
        window = reinterpret_cast<HWND>(dwCallback);
        if (window && !IsWindow(window))
            return MMSYSERR_INVALHANDLE;
        break;
    default: // functions, events and threads are not called back here
        return MMSYSERR_INVALFLAG;
    }
    Mixer& mixer = TheMixer();
    std::lock_guard<std::mutex> lock(mixer.lock);
    const std::uintptr_t handle = ++mixer.lastHandle;
    mixer.open[handle] = window;
    *phmx = reinterpret_cast<HMIXER>(handle);
    return MMSYSERR_NOERROR;
}

MMRESULT mixerClose(HMIXER hmx)
{
    Mixer& mixer = TheMixer();
    std::lock_guard<std::mutex> lock(mixer.lock);
    return mixer.open.erase(reinterpret_cast<std::uintptr_t>(hmx)) ? MMSYSERR_NOERROR
                                                                   : MMSYSERR_INVALHANDLE;
}

MMRESULT mixerGetLineInfo(HMIXEROBJ hmxobj, MIXERLINEA* pmxl, DWORD fdwInfo)
{
    if (!pmxl || pmxl->cbStruct != sizeof *pmxl)
        return MMSYSERR_INVALPARAM;
    if (const MMRESULT r = Resolve(hmxobj, fdwInfo); r != MMSYSERR_NOERROR)
        return r;
    bool found = false;
    switch (fdwInfo & MIXER_GETLINEINFOF_QUERYMASK) {
    case MIXER_GETLINEINFOF_DESTINATION:
        found = pmxl->dwDestination == 0;
        break;
    case MIXER_GETLINEINFOF_SOURCE: // the speakers have no source lines
        found = false;
        break;
    case MIXER_GETLINEINFOF_LINEID:
        found = pmxl->dwLineID == kSpeakersLineId;
        break;
    case MIXER_GETLINEINFOF_COMPONENTTYPE:
        found = pmxl->dwComponentType == MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
        break;
    case MIXER_GETLINEINFOF_TARGETTYPE:
        found = pmxl->Target.dwType == MIXERLINE_TARGETTYPE_WAVEOUT;
        break;
    default:
        return MMSYSERR_INVALFLAG;
    }
    if (!found)
        return MIXERR_INVALLINE;
    FillLine(*pmxl);
    return MMSYSERR_NOERROR;
}

MMRESULT mixerGetLineControls(HMIXEROBJ hmxobj, MIXERLINECONTROLSA* pmxlc, DWORD fdwControls)
{
    if (!pmxlc || pmxlc->cbStruct != sizeof *pmxlc || !pmxlc->pamxctrl
        || pmxlc->cbmxctrl != sizeof(MIXERCONTROLA))
        return MMSYSERR_INVALPARAM;
    if (const MMRESULT r = Resolve(hmxobj, fdwControls); r != MMSYSERR_NOERROR)
        return r;
    switch (fdwControls & MIXER_GETLINECONTROLSF_QUERYMASK) {
    case MIXER_GETLINECONTROLSF_ALL:
        if (pmxlc->dwLineID != kSpeakersLineId)
            return MIXERR_INVALLINE;
        if (pmxlc->cControls != 2)
            return MMSYSERR_INVALPARAM;
        FillControl(kMuteControlId, pmxlc->pamxctrl[0]);
        FillControl(kVolumeControlId, pmxlc->pamxctrl[1]);
        return MMSYSERR_NOERROR;
    case MIXER_GETLINECONTROLSF_ONEBYID:
        if (!FillControl(pmxlc->dwControlID, *pmxlc->pamxctrl))
            return MIXERR_INVALCONTROL;
        pmxlc->dwLineID = kSpeakersLineId;
        return MMSYSERR_NOERROR;
    case MIXER_GETLINECONTROLSF_ONEBYTYPE:
        if (pmxlc->dwLineID != kSpeakersLineId)
            return MIXERR_INVALLINE;
        if (pmxlc->dwControlType == MIXERCONTROL_CONTROLTYPE_MUTE)
            FillControl(kMuteControlId, *pmxlc->pamxctrl);
        else if (pmxlc->dwControlType == MIXERCONTROL_CONTROLTYPE_VOLUME)
            FillControl(kVolumeControlId, *pmxlc->pamxctrl);
        else
            return MIXERR_INVALCONTROL;
        return MMSYSERR_NOERROR;
    default:
        return MMSYSERR_INVALFLAG;
    }
}

MMRESULT mixerGetControlDetails(HMIXEROBJ hmxobj, MIXERCONTROLDETAILS* pmxcd, DWORD fdwDetails)
{
    if (const MMRESULT r = CheckDetails(hmxobj, pmxcd, fdwDetails); r != MMSYSERR_NOERROR)
        return r;
    Mixer& mixer = TheMixer();
    std::lock_guard<std::mutex> lock(mixer.lock);
    if (pmxcd->dwControlID == kMuteControlId)
        static_cast<MIXERCONTROLDETAILS_BOOLEAN*>(pmxcd->paDetails)->fValue = mixer.muted ? 1 : 0;
    else
        static_cast<MIXERCONTROLDETAILS_UNSIGNED*>(pmxcd->paDetails)->dwValue = mixer.volume;
    return MMSYSERR_NOERROR;
}

MMRESULT mixerSetControlDetails(HMIXEROBJ hmxobj, MIXERCONTROLDETAILS* pmxcd, DWORD fdwDetails)
{
    if (const MMRESULT r = CheckDetails(hmxobj, pmxcd, fdwDetails); r != MMSYSERR_NOERROR)
        return r;
    const DWORD id = pmxcd->dwControlID;
    std::vector<std::pair<HMIXER, HWND>> told;
    {
        Mixer& mixer = TheMixer();
        std::lock_guard<std::mutex> lock(mixer.lock);
        if (id == kMuteControlId) {
            const bool muted
                = static_cast<const MIXERCONTROLDETAILS_BOOLEAN*>(pmxcd->paDetails)->fValue != 0;
            if (muted == mixer.muted)
                return MMSYSERR_NOERROR;
            mixer.muted = muted;
        } else {
            const DWORD volume
                = static_cast<const MIXERCONTROLDETAILS_UNSIGNED*>(pmxcd->paDetails)->dwValue;
            if (volume > kVolumeMaximum)
                return MIXERR_INVALVALUE;
            if (volume == mixer.volume)
                return MMSYSERR_NOERROR;
            mixer.volume = volume;
        }
        glimmora::media::SetOutputLevel(
            static_cast<double>(mixer.volume) / kVolumeMaximum, mixer.muted);
        for (const auto& [handle, window] : mixer.open)
            if (window)
                told.emplace_back(reinterpret_cast<HMIXER>(handle), window);
    }
    for (const auto& [handle, window] : told)
        PostMessage(window, MM_MIXM_CONTROL_CHANGE, reinterpret_cast<WPARAM>(handle),
            static_cast<LPARAM>(id));
    return MMSYSERR_NOERROR;
}
