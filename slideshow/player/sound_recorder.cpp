// slideshow/player/sound_recorder.cpp
#include "slideshow/player/sound_recorder.h"

#include "show/mixer_lines.h"

#include "core/settings.h"
#include "core/string_resources.h"

namespace {

// Records one take at a time, plays it through a sound player and keeps the recording format in
// the settings. The capture object holds the take and m_playing says whether the player has it
// open; starting a recording, playing again or closing first ends any playback. A playback's end
// arrives as a window message, which the owner must pass to OnNotify so that the player is closed.
// GetMode derives the state from the capture and m_playing, so no separate state has to be kept in
// step.
constexpr LPCTSTR kSoundRecorderSection = "Recorder";

using glimmora::media::CaptureError;

// What went wrong, in words a person can act on.
LPCTSTR ErrorText(CaptureError error)
{
    switch (error) {
    case CaptureError::NoSource:
        return "No sound input can be opened for recording. Check that a microphone or another "
               "recording source is connected.";
    case CaptureError::BadFormat:
        return "The sound input cannot record in this format. Choose another one with "
               "\"Default format...\".";
    case CaptureError::CannotWrite:
        return "The file cannot be written. Check that the folder exists and that the file may "
               "be changed.";
    case CaptureError::NothingRecorded:
        return "There is no recording to save.";
    case CaptureError::Failed:
        return "The recording was broken off by the sound input.";
    case CaptureError::None:
        break;
    }
    return nullptr;
}

} // namespace

CSoundRecorder::CSoundRecorder()
{
    m_format.channels = static_cast<int>(ReadSettingDword(kSoundRecorderSection, "Channels", 1));
    m_format.bitsPerSample
        = static_cast<int>(ReadSettingDword(kSoundRecorderSection, "BitsPerSample", 16));
    m_format.samplesPerSec
        = static_cast<int>(ReadSettingDword(kSoundRecorderSection, "SamplesPerSec", 22050));
    m_format.encoder = ReadSettingString(kSoundRecorderSection, "Encoder", "wavenc").GetString();
}

CSoundRecorder::~CSoundRecorder()
{
    CloseRecording();
    if (m_mixer)
        mixerClose(m_mixer);
}

void CSoundRecorder::AttachWindow(HWND window)
{
    m_window = window;
    if (m_mixer)
        mixerClose(m_mixer);
    // Cleared so that a detached or failed mixer is not closed a second time by the next attach or
    // the destructor.
    m_mixer = nullptr;
    if (window)
        mixerOpen(&m_mixer, 0, reinterpret_cast<DWORD_PTR>(window), 0,
            MIXER_OBJECTF_WAVEIN | CALLBACK_WINDOW);
}

BOOL CSoundRecorder::GetMute(DWORD objectFlags, DWORD componentType) const
{
    return GetMixerMute(objectFlags, componentType);
}

void CSoundRecorder::SetMute(DWORD objectFlags, DWORD componentType, BOOL on)
{
    SetMixerMute(objectFlags, componentType, on ? 1 : 0);
}

DWORD CSoundRecorder::GetVolume(DWORD objectFlags, DWORD componentType) const
{
    return GetMixerVolume(objectFlags, componentType);
}

void CSoundRecorder::SetVolume(DWORD objectFlags, DWORD componentType, DWORD value)
{
    SetMixerVolume(objectFlags, componentType, value);
}

CSoundRecorder::CaptureError CSoundRecorder::Record()
{
    // The player has the take's file open, so it is closed before a new take replaces that take.
    StopPlaying();
    return m_capture.Start(m_format);
}

BOOL CSoundRecorder::PlayRecording()
{
    StopPlaying();
    if (!m_capture.HasTake())
        return FALSE;
    // The player is made at the first playback and reused afterwards; the window is set each time
    // because another may have been attached since.
    if (!m_player && FAILED(slideshow_sound::CreateSoundPlayer(m_player.GetAddressOf())))
        return FALSE;
    m_player->SetNotifyWindow(m_window);
    if (FAILED(m_player->Open(m_capture.TakePath().c_str())) || FAILED(m_player->Play())) {
        // Also closes a player that opened but did not play, since Open fails on a player that is
        // still open.
        m_player->Close();
        return FALSE;
    }
    m_playing = TRUE;
    return TRUE;
}

CSoundRecorder::CaptureError CSoundRecorder::StopRecording()
{
    if (m_capture.IsRecording())
        return m_capture.Stop();
    // m_playing stays set here: GetMode reports playing until the end notice reaches OnNotify,
    // which closes the player.
    if (m_playing)
        m_player->StopPlayback();
    return CaptureError::None;
}

void CSoundRecorder::StopPlaying()
{
    if (!m_playing)
        return;
    // Cleared before Close, so a notice of this playback that arrives late is refused by OnNotify.
    m_playing = FALSE;
    m_player->Close();
}

CSoundRecorder::CaptureError CSoundRecorder::SaveRecording(LPCTSTR path)
{
    if (!path || !*path)
        return CaptureError::CannotWrite;
    return m_capture.Save(path);
}

void CSoundRecorder::CloseRecording()
{
    StopPlaying();
    m_capture.Discard();
}

BOOL CSoundRecorder::OnNotify(UINT message, WPARAM wParam, LPARAM lParam, int* code)
{
    // Notices count only during a playback. The code pointer must not be null, since it is read
    // below.
    if (!m_player || !m_playing || !m_player->OnNotify(message, wParam, lParam, code))
        return FALSE;
    // Only these three codes end the playback; a pause or state change leaves the player open.
    if (*code == slideshow_sound::SOUND_NOTIFY_COMPLETE
        || *code == slideshow_sound::SOUND_NOTIFY_ABORTED
        || *code == slideshow_sound::SOUND_NOTIFY_FAILED)
        StopPlaying();
    return TRUE;
}

UINT CSoundRecorder::GetMode() const
{
    if (m_capture.IsRecording())
        return MCI_MODE_RECORD;
    if (m_playing)
        return MCI_MODE_PLAY;
    return m_capture.HasTake() ? MCI_MODE_STOP : MCI_MODE_NOT_READY;
}

DWORD CSoundRecorder::GetLength() const
{
    return static_cast<DWORD>(m_capture.LengthMs());
}

void CSoundRecorder::SetFormat(const glimmora::media::CaptureFormat& format)
{
    m_format = format;
    WriteSettingDword(kSoundRecorderSection, "Channels", static_cast<DWORD>(format.channels));
    WriteSettingDword(
        kSoundRecorderSection, "BitsPerSample", static_cast<DWORD>(format.bitsPerSample));
    WriteSettingDword(
        kSoundRecorderSection, "SamplesPerSec", static_cast<DWORD>(format.samplesPerSec));
    WriteSettingString(kSoundRecorderSection, "Encoder", format.encoder.c_str());
}

CString CSoundRecorder::FormatText(const glimmora::media::CaptureFormat& format)
{
    CString name = LoadResString(59896); // "Unknown"
    for (const auto& encoder : glimmora::media::AvailableCaptureEncoders())
        if (format.encoder == encoder.element)
            name = encoder.name;
    CString text;
    // The thousands and the rest are printed apart, the rest padded to three digits: 22050 gives
    // 22 and 050, shown as "22,050".
    text.Format("%s %d,%03d Hz, %d Bit, %s", name.GetString(), format.samplesPerSec / 1000,
        format.samplesPerSec % 1000, format.bitsPerSample,
        format.channels == 1 ? "Mono" : "Stereo");
    return text;
}

void CSoundRecorder::ShowError(HWND window, CaptureError error)
{
    LPCTSTR text = ErrorText(error);
    // Stands in when ErrorText returns null, as it does for None; the string must outlive the
    // message box call that uses its buffer.
    const CString unknown = LoadResString(59622); // "Unknown error"
    AppMessageBox(window, text ? text : unknown.GetString(), MB_OK | MB_ICONSTOP);
}
