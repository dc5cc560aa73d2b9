// slideshow/player/sound_recorder_dlg.h
//
// The "Sound Recorder" dialog that records an item's sound: Record, Play and Stop, the length
// and format of the recording, the microphone's level (the mixer's, shared with every other
// recording of the program), the default format, and Save or Save as. It always starts on a
// new, empty recording; the file named is only written when the user saves.
#pragma once

#include "platform/afx/dialog.h"
#include "slideshow/player/sound_recorder.h"

class CSoundRecorderDlg : public CDialog {
public:
    CSoundRecorderDlg(const CString& fileName, CWnd* parent);
    ~CSoundRecorderDlg() override;

    BOOL OnInitDialog() override;
    const CString& GetFileName() const { return m_fileName; }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnOK() override;
    void OnCancel() override;

private:
    void OnRecord();
    void OnPlay();
    void OnStop();
    void OnSaveAs();
    void OnDefaultFormat();
    void RecordingEnded();
    void PlayingEnded();
    void ShowLength(DWORD ms);
    void ShowFormat();
    // The microphone's level from the mixer into the slider and its text.
    void ShowLevel();
    // The slider moved: its level goes to the mixer.
    void OnLevelMoved();
    void Enable(int id, BOOL on);
    void Check(int id, BOOL on);

    CString m_fileName;
    std::unique_ptr<CSoundRecorder> m_recorder; // lives as long as the dialog
    BOOL m_recording = FALSE;
    BOOL m_playing = FALSE;
    UINT_PTR m_timer = 0;
    BOOL m_keptFile = FALSE; // the file existed when the dialog opened
};

// Runs the dialog on fileName; on Save, fileName becomes the name saved under (Save as may
// have changed it) and the result is TRUE; otherwise FALSE with fileName as it was.
BOOL RecordSoundDialog(CWnd* parent, CString& fileName);

// Makes this dialog the recorder of the windows below the slideshow layer (the data-entry
// form's record button); run with the library's settings at the start.
void InstallSoundRecorder();
