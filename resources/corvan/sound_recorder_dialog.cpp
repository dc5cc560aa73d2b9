// resources/corvan/sound_recorder_dialog.cpp
//
// The recorder: the three push-like buttons in a row, the length and the format under them,
// the input level slider on the right, the file buttons along the bottom.
#include "resources/corvan/sound_recorder_dialog.h"

#include "platform/win32/comctl/comctl.h"
#include "resources/corvan/internal/dialog_styles.h"

#include <iterator>

namespace {

using namespace corvan_dialog_styles;

// Lays out two dialogs as constant tables and finds them by id. Count measures each item table at
// compile time for its DLGTEMPLATE, and kDialogs pairs the two templates with their ids for
// FindSoundRecorderDialog. All of it is static data, so a returned pointer stays valid for the
// whole run and must not be freed.
constexpr DWORD kModal
    = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
// An automatic check box drawn as a push button: a click flips its state, and it looks pressed
// while checked.
constexpr DWORD kPushLike = kTab | BS_AUTOCHECKBOX | BS_PUSHLIKE;
constexpr DWORD kSlider = kTab | TBS_VERT | TBS_AUTOTICKS | TBS_BOTH;
// Shared by the fixed labels, which therefore cannot be told apart by id.
constexpr WORD kStatic = 0xFFFF;

// Taking the array by reference keeps its length in the type, so a row added to a table is counted
// without further edits.
template <size_t N> constexpr WORD Count(const DLGITEMTEMPLATE (&)[N])
{
    return static_cast<WORD>(N);
}

const DLGITEMTEMPLATE kRecorderItems[] = {
    { "Button", "Record", IDC_REC_RECORD, kPushLike, 0, 7, 7, 40, 16 },
    { "Button", "Play", IDC_REC_PLAY, kPushLike, 0, 51, 7, 40, 16 },
    { "Button", "Stop", IDC_REC_STOP, kPushLike, 0, 95, 7, 40, 16 },
    { "Static", "", IDC_REC_LENGTH, kVisible | SS_NOPREFIX, 0, 7, 30, 150, 8 },
    { "Static", "Format:", kStatic, kVisible, 0, 7, 43, 30, 8 },
    { "Static", "", IDC_REC_FORMAT, kVisible | SS_NOPREFIX, 0, 38, 43, 130, 16 },
    { "Button", "&Default format...", IDC_REC_DEFAULT_FORMAT, kPush, 0, 7, 62, 80, 14 },
    { "msctls_trackbar32", "", IDC_REC_LEVEL, kSlider, 0, 176, 7, 24, 70 },
    { "Static", "", IDC_REC_LEVEL_TEXT, kVisible | SS_RIGHT, 0, 120, 80, 90, 8 },
    { "Button", "&Save", IDOK, kDefPush, 0, 7, 96, 50, 14 },
    { "Button", "S&ave as...", IDC_REC_SAVE_AS, kPush, 0, 61, 96, 50, 14 },
    { "Button", "Cancel", IDCANCEL, kPush, 0, 160, 96, 50, 14 },
};
const DLGTEMPLATE kRecorder = { kModal, 0, "Sound Recorder", 8, "Sans", 0, 0, 217, 117,
    kRecorderItems, Count(kRecorderItems) };

// Order matters: a label's mnemonic moves the focus to the next control that can take it, so each
// label stands directly before its combo box. A combo box's height here includes its dropped list.
const DLGITEMTEMPLATE kFormatItems[] = {
    { "Static", "&Format:", kStatic, kVisible, 0, 7, 9, 40, 8 },
    { "ComboBox", "", IDC_FORMAT_ENCODER, kDropList, 0, 50, 7, 130, 80 },
    { "Static", "&Attributes:", kStatic, kVisible, 0, 7, 27, 40, 8 },
    { "ComboBox", "", IDC_FORMAT_ATTRIBUTES, kDropList, 0, 50, 25, 130, 120 },
    { "Button", "OK", IDOK, kDefPush, 0, 76, 48, 50, 14 },
    { "Button", "Cancel", IDCANCEL, kPush, 0, 130, 48, 50, 14 },
};
const DLGTEMPLATE kFormat
    = { kModal, 0, "Sound Selection", 8, "Sans", 0, 0, 187, 69, kFormatItems, Count(kFormatItems) };

struct Row {
    UINT id;
    const DLGTEMPLATE* dialog;
};
const Row kDialogs[] = {
    { IDD_SOUND_RECORDER, &kRecorder },
    { IDD_SOUND_FORMAT, &kFormat },
};

} // namespace

const DLGTEMPLATE* FindSoundRecorderDialog(UINT id)
{
    for (const Row& row : kDialogs)
        if (row.id == id)
            return row.dialog;
    return nullptr;
}
