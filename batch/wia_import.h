// batch/wia_import.h
//
// The camera import of the "Wia Get Scenario" run: the camera and pictures chosen in the
// selection dialog, copied into the run's destination folder by a worker thread while the
// progress dialog shows each file, logged, optionally deleted from the camera, and returned
// as (picture, sound) pairs.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/win32/kernel/kernel.h"

#include <vector>

class CBatchProcessor;

// One imported picture or movie and its sound file (empty when none).
struct CStringPair {
    CString first;
    CString second;
};

// 0 done, 1 (S_FALSE) stopped by the user (the transfer stopped, or the selection cancelled),
// a negative HRESULT after its message (WIA_S_NO_DEVICE_AVAILABLE: no camera); E_INVALIDARG
// without a processor or its parameter bag.
HRESULT ImportFromWiaDevice(
    HWND owner, CBatchProcessor* processor, std::vector<CStringPair>* results);
