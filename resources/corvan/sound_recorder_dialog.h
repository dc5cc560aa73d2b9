// resources/corvan/sound_recorder_dialog.h
//
// The "Sound Recorder" dialog and the recording format chooser it opens, as tables in
// dialog units. Control ids are the ones the dialog's code and tests name.
#pragma once

#include "platform/win32/user/user.h"

enum : UINT {
    IDD_SOUND_RECORDER = 697,
    IDD_SOUND_FORMAT = 20697, // the format chooser, opened only by the recorder
};

enum : WORD {
    IDC_REC_RECORD = 2605,
    IDC_REC_PLAY = 2608,
    IDC_REC_STOP = 2612,
    IDC_REC_LEVEL = 2621,
    IDC_REC_DEFAULT_FORMAT = 2609,
    IDC_REC_SAVE_AS = 2617,
    IDC_REC_LENGTH = 2611,
    IDC_REC_FORMAT = 2618,
    IDC_REC_LEVEL_TEXT = 2622,

    // The format chooser.
    IDC_FORMAT_ENCODER = 2630,
    IDC_FORMAT_ATTRIBUTES = 2631,
};

// Null for an id this table does not have.
const DLGTEMPLATE* FindSoundRecorderDialog(UINT id);
