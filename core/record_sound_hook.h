// core/record_sound_hook.h
//
// The sound recorder of the slideshow layer, for the windows below it that record an item's
// sound (the data-entry form's record button). The slideshow layer installs its dialog when
// the library starts; until then there is no recorder.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/afx/wnd.h"

// Runs the recorder on fileName: TRUE with the name saved under, FALSE with it unchanged.
using RecordSoundFunction = BOOL (*)(CWnd* parent, CString& fileName);

void SetRecordSoundFunction(RecordSoundFunction function);
// FALSE, and fileName unchanged, when no recorder is installed.
BOOL RecordItemSound(CWnd* parent, CString& fileName);
