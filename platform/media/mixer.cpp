// platform/media/mixer.cpp
//
// The program's mixer (see mixer.h): the speakers' and the microphone's controls kept for the
// process, handed to the playbacks as their output level and to the recordings as their
// input level, and the open handles told of each change.
#include "platform/media/mixer.h"

#include "platform/media/internal/media_stream.h"
#include "platform/media/internal/sound_input.h"
#include "platform/win32/user/user.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace {

constexpr DWORD kVolumeMaximum = 0xFFFFu;

// The lines, a destination each for what the program plays and what it records, and the
// microphone as the recording's one source. Control ids are the index of the control's level
// times two, plus one for the mute and two for the volume.
struct MixerLineRow {
    DWORD id;
    DWORD destination;
    DWORD source; // kNoSource for a destination line
    DWORD componentType;
    DWORD targetType;
    DWORD connections; // source lines of a destination
    int level; // index of the line's mute and volume, -1 without controls
    const char* name;
    const char* target;
};
constexpr DWORD kNoSource = 0xFFFFFFFFu;
constexpr MixerLineRow kMixerLines[] = {
    // id, destination, source, component, target, connections, level, name, target's name
    { 0xFFFF0000u, 0, kNoSource, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, MIXERLINE_TARGETTYPE_WAVEOUT,
        0, 0, "Speakers", "Program output" },
    { 0xFFFF0001u, 1, kNoSource, MIXERLINE_COMPONENTTYPE_DST_WAVEIN, MIXERLINE_TARGETTYPE_WAVEIN, 1,
        -1, "Recording", "Sound input" },
    { 0x00010001u, 1, 0, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, MIXERLINE_TARGETTYPE_WAVEIN, 0, 1,
        "Microphone", "Sound input" },
};
constexpr int kLevels = 2; // the speakers' and the microphone's

DWORD MuteControlId(int level)
{
    return static_cast<DWORD>(level) * 2 + 1;
}

DWORD VolumeControlId(int level)
{
    return static_cast<DWORD>(level) * 2 + 2;
}

// The level a control id belongs to, -1 for none.
int LevelOfControl(DWORD id)
{
    return id >= 1 && id <= static_cast<DWORD>(kLevels) * 2 ? static_cast<int>((id - 1) / 2) : -1;
}

bool IsMuteControl(DWORD id)
{
    return id % 2 == 1;
}

const MixerLineRow* FindMixerLine(DWORD id)
{
    for (const MixerLineRow& row : kMixerLines)
        if (row.id == id)
            return &row;
    return nullptr;
}

const MixerLineRow* LineOfLevel(int level)
{
    for (const MixerLineRow& row : kMixerLines)
        if (row.level == level)
            return &row;
    return nullptr;
}

struct Level {
    bool muted = false;
    DWORD volume = kVolumeMaximum;
};

struct Mixer {
    std::mutex lock; // guards everything here
    Level levels[kLevels]; // the speakers' (the playbacks') and the microphone's (recordings')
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
    case MIXER_OBJECTF_WAVEIN: // and its one input
        return value == 0 ? MMSYSERR_NOERROR : MMSYSERR_BADDEVICEID;
    default: // no other device kinds
        return MMSYSERR_BADDEVICEID;
    }
}

void FillLine(const MixerLineRow& row, MIXERLINEA& line)
{
    const DWORD size = line.cbStruct;
    std::memset(&line, 0, sizeof line);
    line.cbStruct = size;
    line.dwDestination = row.destination;
    line.dwSource = row.source == kNoSource ? 0 : row.source;
    line.dwLineID = row.id;
    line.fdwLine = MIXERLINE_LINEF_ACTIVE | (row.source == kNoSource ? 0 : MIXERLINE_LINEF_SOURCE);
    line.dwComponentType = row.componentType;
    line.cChannels = 1;
    line.cConnections = row.connections;
    line.cControls = row.level >= 0 ? 2 : 0;
    CopyName(line.szShortName, row.name);
    CopyName(line.szName, row.name);
    line.Target.dwType = row.targetType;
    CopyName(line.Target.szPname, row.target);
}

bool FillControl(DWORD id, MIXERCONTROLA& control)
{
    const int level = LevelOfControl(id);
    if (level < 0)
        return false;
    const bool mute = IsMuteControl(id);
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
    if (LevelOfControl(details->dwControlID) < 0)
        return MIXERR_INVALCONTROL;
    if (details->cChannels != 1 || details->cMultipleItems != 0 || details->cbDetails != 4
        || !details->paDetails)
        return MMSYSERR_INVALPARAM;
    return MMSYSERR_NOERROR;
}

// Whether row is the line a mixerGetLineInfo query asks for in line.
bool LineMatches(const MixerLineRow& row, DWORD query, const MIXERLINEA& line)
{
    switch (query) {
    case MIXER_GETLINEINFOF_DESTINATION:
        return row.source == kNoSource && line.dwDestination == row.destination;
    case MIXER_GETLINEINFOF_SOURCE:
        return row.source != kNoSource && line.dwDestination == row.destination
            && line.dwSource == row.source;
    case MIXER_GETLINEINFOF_LINEID:
        return line.dwLineID == row.id;
    case MIXER_GETLINEINFOF_COMPONENTTYPE:
        return line.dwComponentType == row.componentType;
    default: // MIXER_GETLINEINFOF_TARGETTYPE: the first line of that target
        return line.Target.dwType == row.targetType;
    }
}

// Hands a level to what it acts on: the playbacks, or the recordings.
void ApplyLevel(int level, const Level& value)
{
    const double volume = static_cast<double>(value.volume) / kVolumeMaximum;
    if (level == 0)
        glimmora::media::SetOutputLevel(volume, value.muted);
    else
        glimmora::media::SetInputLevel(volume, value.muted);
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
    const DWORD query = fdwInfo & MIXER_GETLINEINFOF_QUERYMASK;
    if (query > MIXER_GETLINEINFOF_TARGETTYPE)
        return MMSYSERR_INVALFLAG;
    for (const MixerLineRow& row : kMixerLines)
        if (LineMatches(row, query, *pmxl)) {
            FillLine(row, *pmxl);
            return MMSYSERR_NOERROR;
        }
    return MIXERR_INVALLINE;
}

MMRESULT mixerGetLineControls(HMIXEROBJ hmxobj, MIXERLINECONTROLSA* pmxlc, DWORD fdwControls)
{
    if (!pmxlc || pmxlc->cbStruct != sizeof *pmxlc || !pmxlc->pamxctrl
        || pmxlc->cbmxctrl != sizeof(MIXERCONTROLA))
        return MMSYSERR_INVALPARAM;
    if (const MMRESULT r = Resolve(hmxobj, fdwControls); r != MMSYSERR_NOERROR)
        return r;
    const DWORD query = fdwControls & MIXER_GETLINECONTROLSF_QUERYMASK;
    if (query == MIXER_GETLINECONTROLSF_ONEBYID) {
        if (!FillControl(pmxlc->dwControlID, *pmxlc->pamxctrl))
            return MIXERR_INVALCONTROL;
        pmxlc->dwLineID = LineOfLevel(LevelOfControl(pmxlc->dwControlID))->id;
        return MMSYSERR_NOERROR;
    }
    if (query != MIXER_GETLINECONTROLSF_ALL && query != MIXER_GETLINECONTROLSF_ONEBYTYPE)
        return MMSYSERR_INVALFLAG;
    const MixerLineRow* line = FindMixerLine(pmxlc->dwLineID);
    if (!line)
        return MIXERR_INVALLINE;
    if (query == MIXER_GETLINECONTROLSF_ALL) {
        if (pmxlc->cControls != (line->level >= 0 ? 2u : 0u))
            return MMSYSERR_INVALPARAM;
        if (line->level >= 0) {
            FillControl(MuteControlId(line->level), pmxlc->pamxctrl[0]);
            FillControl(VolumeControlId(line->level), pmxlc->pamxctrl[1]);
        }
        return MMSYSERR_NOERROR;
    }
    if (line->level < 0)
        return MIXERR_INVALCONTROL;
    if (pmxlc->dwControlType == MIXERCONTROL_CONTROLTYPE_MUTE)
        FillControl(MuteControlId(line->level), *pmxlc->pamxctrl);
    else if (pmxlc->dwControlType == MIXERCONTROL_CONTROLTYPE_VOLUME)
        FillControl(VolumeControlId(line->level), *pmxlc->pamxctrl);
    else
        return MIXERR_INVALCONTROL;
    return MMSYSERR_NOERROR;
}

MMRESULT mixerGetControlDetails(HMIXEROBJ hmxobj, MIXERCONTROLDETAILS* pmxcd, DWORD fdwDetails)
{
    if (const MMRESULT r = CheckDetails(hmxobj, pmxcd, fdwDetails); r != MMSYSERR_NOERROR)
        return r;
    Mixer& mixer = TheMixer();
    std::lock_guard<std::mutex> lock(mixer.lock);
    const Level& level = mixer.levels[LevelOfControl(pmxcd->dwControlID)];
    if (IsMuteControl(pmxcd->dwControlID))
        static_cast<MIXERCONTROLDETAILS_BOOLEAN*>(pmxcd->paDetails)->fValue = level.muted ? 1 : 0;
    else
        static_cast<MIXERCONTROLDETAILS_UNSIGNED*>(pmxcd->paDetails)->dwValue = level.volume;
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
        const int index = LevelOfControl(id);
        Level& level = mixer.levels[index];
        if (IsMuteControl(id)) {
            const bool muted
                = static_cast<const MIXERCONTROLDETAILS_BOOLEAN*>(pmxcd->paDetails)->fValue != 0;
            if (muted == level.muted)
                return MMSYSERR_NOERROR;
            level.muted = muted;
        } else {
            const DWORD volume
                = static_cast<const MIXERCONTROLDETAILS_UNSIGNED*>(pmxcd->paDetails)->dwValue;
            if (volume > kVolumeMaximum)
                return MIXERR_INVALVALUE;
            if (volume == level.volume)
                return MMSYSERR_NOERROR;
            level.volume = volume;
        }
        ApplyLevel(index, level);
        for (const auto& [handle, window] : mixer.open)
            if (window)
                told.emplace_back(reinterpret_cast<HMIXER>(handle), window);
    }
    for (const auto& [handle, window] : told)
        PostMessage(window, MM_MIXM_CONTROL_CHANGE, reinterpret_cast<WPARAM>(handle),
            static_cast<LPARAM>(id));
    return MMSYSERR_NOERROR;
}
