// slideshow/player/sound_recorder.h
//
// CSoundRecorder: records the sound of an item, plays it back and saves it. Recording goes
// through the media layer's capture of the sound input (a take in a file of its own, written
// to its destination only when saved) at the mixer's microphone level, playing back through
// the library's sound player. The recording format is the "Recorder" settings: "Channels",
// "BitsPerSample", "SamplesPerSec" and the encoder, "Encoder".
//
//   closed --Record--> recording --StopRecording--> taken --PlayRecording--> playing
//                          ^                          |  ^                      |
//                          +-------- Record ----------+  +--- StopRecording ----+
//
// Used on the owner's UI thread; no lock.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/media/media.h"
#include "platform/ole/com_ptr.h"
#include "slideshow/player/sound_player.h"

#include <memory>

class CSoundRecorder {
public:
    using CaptureError = glimmora::media::CaptureError;

    CSoundRecorder();
    ~CSoundRecorder();

    // The window that receives the player's end notices (MM_MCINOTIFY and WM_KDX_DSSOUND),
    // to be handed back to OnNotify, and the mixer's MM_MIXM_CONTROL_CHANGE: with a window,
    // the mixer of wave-in device 0 is opened to tell it of every change of a level.
    void AttachWindow(HWND window);

    // A new take, replacing the one recorded before.
    CaptureError Record();
    BOOL PlayRecording();
    // Ends a recording (at once: the take is finished here) or a playback (its end notice
    // follows).
    CaptureError StopRecording();
    CaptureError SaveRecording(LPCTSTR path);
    void CloseRecording();
    // TRUE when the message was the player's; *code as the sound player's OnNotify gives it.
    BOOL OnNotify(UINT message, WPARAM wParam, LPARAM lParam, int* code);

    // MCI_MODE_RECORD, MCI_MODE_PLAY, MCI_MODE_STOP, or MCI_MODE_NOT_READY without a take.
    UINT GetMode() const;
    // Milliseconds recorded.
    DWORD GetLength() const;

    // The mute switch and the volume (0 to 65535; 0 when it cannot be read) of the mixer line
    // of componentType, reached through the object kind objectFlags names (the microphone:
    // MIXER_OBJECTF_WAVEIN, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE). A volume of 0x10000 or
    // more is not set.
    BOOL GetMute(DWORD objectFlags, DWORD componentType) const;
    void SetMute(DWORD objectFlags, DWORD componentType, BOOL on);
    DWORD GetVolume(DWORD objectFlags, DWORD componentType) const;
    void SetVolume(DWORD objectFlags, DWORD componentType, DWORD value);

    const glimmora::media::CaptureFormat& GetFormat() const { return m_format; }
    // Takes format for the next recording and keeps it in the settings.
    void SetFormat(const glimmora::media::CaptureFormat& format);
    // "WAV (PCM) 22,050 Hz, 16 Bit, Mono".
    static CString FormatText(const glimmora::media::CaptureFormat& format);

    // The error's message in the library's message box with the stop icon.
    static void ShowError(HWND window, CaptureError error);

private:
    void StopPlaying();

    HWND m_window = nullptr;
    HMIXER m_mixer = nullptr; // open while a window is attached
    glimmora::media::CaptureFormat m_format;
    glimmora::media::SoundCapture m_capture;
    ComPtr<slideshow_sound::ISoundPlayer> m_player;
    BOOL m_playing = FALSE;
};
